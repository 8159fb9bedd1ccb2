"""analyse_frames: the frames of a trajectory, each equal to analyse() of that frame."""

import numpy as np
import pytest

import varnholt


def _frames(count, n, seed):
    rng = np.random.default_rng(seed)
    steps = rng.normal(size=(n, 3))
    chain = np.cumsum(3.8 * steps / np.linalg.norm(steps, axis=1)[:, None], axis=0)
    return chain[None] + rng.normal(scale=0.5, size=(count, n, 3))


@pytest.mark.parametrize("fit", ["circles", "spheres"])
@pytest.mark.parametrize("threads", [1, 0])
def test_each_frame_is_its_analysis(fit, threads):
    coords = _frames(5, 30, 1)
    residues = np.arange(101, 131)
    frames = varnholt.analyse_frames(coords, fit=fit, threads=threads, residues=residues)
    assert len(frames) == 5 and frames.global_radius.shape == (5, 30)
    assert frames.memory_combinations.shape[:2] == (5, 30) and frames.histogram.shape == (5, 200)
    for f in range(5):
        r = varnholt.analyse(coords[f], fit=fit, residues=residues)
        assert frames.thickness[f] == np.float32(r.thickness)
        assert frames.thickness_combination[f].tolist() == r.thickness_combination.tolist()
        for name in ("local_radius", "global_radius", "f_ratio", "global_ratio", "global_combination",
                     "memory_radii", "memory_combinations"):
            assert getattr(frames, name)[f].tobytes() == getattr(r, name).tobytes(), name
        assert frames.histogram[f].tolist() == r.histogram.tolist()
        assert frames[f].global_radius.tobytes() == r.global_radius.tobytes()
        assert frames[f].residues.tolist() == residues.tolist()


@pytest.mark.parametrize(
    "coords,message",
    [
        (np.zeros((4, 3)), "shape \\(F, N, 3\\)"),
        (np.zeros((0, 10, 3)), "at least one frame"),
        (np.full((2, 10, 3), np.nan), "frame 0: the x coordinate of atom 1 is not a finite number"),
        (np.zeros((2, 3, 3)), "need at least"),
    ],
)
def test_wrong_frames_raise_value_error(coords, message):
    with pytest.raises(ValueError, match=message):
        varnholt.analyse_frames(coords, fit="spheres")


def test_progress_sees_all_frames_and_can_stop():
    coords = _frames(16, 40, 2)
    seen = []
    varnholt.analyse_frames(coords, fit="spheres", progress=lambda share: seen.append(share))
    assert seen[-1] == 1.0 and seen == sorted(seen)
    with pytest.raises(ValueError, match="stopped"):
        varnholt.analyse_frames(coords, fit="spheres", progress=lambda share: False)
