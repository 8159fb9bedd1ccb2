"""The trajectory analysis equals analyse() frame by frame."""

import numpy as np
import pytest

import varnholt

mda = pytest.importorskip("MDAnalysis")
from MDAnalysis.coordinates.memory import MemoryReader  # noqa: E402

from varnholt.mdanalysis import Curvature  # noqa: E402


@pytest.fixture
def universe(structures):
    chain = varnholt.read(str(structures / "1k6p.cif.gz"), chain="A")
    n = len(chain)
    rng = np.random.default_rng(11)
    frames = np.stack([chain.coords + rng.normal(0, 0.3, size=(n, 3)).astype(np.float32) for _ in range(6)])
    u = mda.Universe.empty(n, n_residues=n, atom_resindex=np.arange(n), trajectory=False)
    u.add_TopologyAttr("names", ["CA"] * n)
    u.add_TopologyAttr("resids", chain.residues)
    u.load_new(frames, format=MemoryReader)
    return u, frames


@pytest.mark.parametrize("fit", ["circles", "spheres"])
def test_frame_by_frame(universe, fit):
    u, frames = universe
    c = Curvature(u.select_atoms("name CA"), fit=fit).run(start=1, stop=6, step=2)
    assert c.results.global_radius.shape == (3, frames.shape[1])
    assert c.results.frames.tolist() == [1, 3, 5]
    for row, frame in enumerate([1, 3, 5]):
        r = varnholt.analyse(frames[frame], fit=fit)
        assert np.float32(r.thickness) == c.results.thickness[row]
        assert r.global_radius.tobytes() == c.results.global_radius[row].tobytes()


def test_one_atom_per_residue(universe):
    u, _ = universe
    with pytest.raises(ValueError, match="one atom per residue"):
        Curvature(u.atoms[:0] + u.atoms[:1] + u.atoms[:1])


def test_blocks_of_frames_give_the_same_results(universe):
    u, _ = universe
    whole = Curvature(u.select_atoms("name CA"), fit="spheres").run()
    for block in (1, 4):
        c = Curvature(u.select_atoms("name CA"), fit="spheres", block=block).run()
        assert c.results.thickness.tobytes() == whole.results.thickness.tobytes()
        assert c.results.global_radius.tobytes() == whole.results.global_radius.tobytes()
