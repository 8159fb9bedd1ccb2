"""varnholt: how tightly the backbone of a protein chain is curved.

    >>> import varnholt
    >>> chain = varnholt.read("1k6p.cif", chain="B")
    >>> result = varnholt.analyse(chain.coords, fit="spheres", residues=chain.residues)
    >>> result.thickness, result.global_radius[:5]

analyse() runs the circle or sphere analysis on an (N, 3) array of C-alpha
coordinates; read() takes a chain from a coordinates file or a structure
file as the command line does. varnholt.plot draws the results,
varnholt.mdanalysis follows a trajectory.
"""

from ._varnholt import Chain, Frames, Result, __version__, analyse, analyse_frames, read
from .loaders import load_json

__all__ = ["Chain", "Frames", "Result", "analyse", "analyse_frames", "load_json", "read", "__version__"]
