"""The analysis along a molecular-dynamics trajectory, as an MDAnalysis analysis.

    >>> import MDAnalysis as mda
    >>> from varnholt.mdanalysis import Curvature
    >>> u = mda.Universe("topology.pdb", "trajectory.xtc")
    >>> c = Curvature(u.select_atoms("protein and name CA"), fit="spheres").run(step=10)
    >>> c.results.thickness          # (frames,)
    >>> c.results.global_radius      # (frames, residues)
"""

import numpy as np
from MDAnalysis.analysis.base import AnalysisBase

from . import analyse_frames


class Curvature(AnalysisBase):
    """varnholt.analyse on the positions of `atomgroup` in each frame.

    `atomgroup` holds one atom per residue, the C-alpha atoms of one chain in
    sequence order. After run(start, stop, step): results.thickness (frames,),
    results.global_radius and results.local_radius (frames, residues),
    results.residues (the residue numbers) and results.frames. A frame
    without a thickness (every combination degenerate) has NaN. The frames
    are analysed `block` at a time with varnholt.analyse_frames, which
    shares them among the threads.
    """

    def __init__(self, atomgroup, fit="spheres", threads=0, block=256, **kwargs):
        super().__init__(atomgroup.universe.trajectory, **kwargs)
        if fit not in ("circles", "spheres"):
            raise ValueError(f"fit must be 'circles' or 'spheres', not {fit!r}")
        if len(atomgroup.residues) != len(atomgroup):
            raise ValueError("the atom group must hold one atom per residue (for example: name CA)")
        self._atoms = atomgroup
        self._fit = fit
        self._threads = threads
        self._block = max(1, int(block))

    def _prepare(self):
        n = len(self._atoms)
        self.results.residues = np.asarray(self._atoms.resids, dtype=np.int32)
        self.results.frames = np.zeros(self.n_frames, dtype=np.int64)
        self.results.thickness = np.full(self.n_frames, np.nan, dtype=np.float32)
        self.results.global_radius = np.full((self.n_frames, n), np.nan, dtype=np.float32)
        self.results.local_radius = np.full((self.n_frames, n), np.nan, dtype=np.float32)

        self._pending = []  # (row, positions) of frames read and not yet analysed

    def _single_frame(self):
        i = self._frame_index
        self.results.frames[i] = self._ts.frame
        self._pending.append((i, self._atoms.positions.copy()))
        if len(self._pending) >= self._block:
            self._analyse_pending()

    def _conclude(self):
        self._analyse_pending()

    def _analyse_pending(self):
        if not self._pending:
            return
        rows = [i for i, _ in self._pending]
        frames = analyse_frames(np.stack([p for _, p in self._pending]), fit=self._fit, threads=self._threads,
                                residues=self.results.residues)
        self._pending = []
        self.results.thickness[rows] = np.where(frames.has_histogram, frames.thickness, np.nan)
        self.results.global_radius[rows] = frames.global_radius
        self.results.local_radius[rows] = frames.local_radius
