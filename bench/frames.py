"""Many small analyses from Python: the frames of a trajectory of one chain
(analyse_frames against a loop of analyse calls) and the time of one call
on small chains. Prints figures; run against a build tree:

    PYTHONPATH=build/python python3 bench/frames.py [FRAMES]     default 1000

The trajectory is examples/source/4cupA.hlx (115 residues) with every
coordinate moved by normal noise of 0.5 Angstrom (seeded); the small chains
are random walks of 3.8 Angstrom steps.
"""

import sys
import time
from pathlib import Path

import numpy as np

import varnholt

ROOT = Path(__file__).resolve().parents[1]


def best_of(repeat, call):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        call()
        times.append(time.perf_counter() - t)
    return min(times)


def per_call(call, seconds=1.0):
    """The median time of one call, over about `seconds` of calls."""
    call()
    times = []
    start = time.perf_counter()
    while time.perf_counter() - start < seconds or len(times) < 5:
        t = time.perf_counter()
        call()
        times.append(time.perf_counter() - t)
    return float(np.median(times))


def walk(n, seed):
    rng = np.random.default_rng(seed)
    steps = rng.normal(size=(n, 3))
    return np.cumsum(3.8 * steps / np.linalg.norm(steps, axis=1)[:, None], axis=0)


def main():
    frames = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    chain = varnholt.read(str(ROOT / "examples" / "source" / "4cupA.hlx"))
    rng = np.random.default_rng(2026)
    coords = chain.coords[None] + rng.normal(scale=0.5, size=(frames, len(chain), 3))
    print(f"frames of 4cupA ({len(chain)} residues, noise 0.5 A), spheres, {varnholt.__version__}:")
    some = min(frames, 100)  # the slower ways on the first frames only
    for threads, count in ((0, frames), (1, some)):
        t = best_of(1, lambda: varnholt.analyse_frames(coords[:count], fit="spheres", threads=threads))
        label = "all cores" if threads == 0 else "1 thread"
        print(f"  analyse_frames, {label:9}: {count} frames in {t:6.2f} s, {t / count * 1e3:6.2f} ms a frame")
    t = best_of(1, lambda: [varnholt.analyse(coords[f], fit="spheres") for f in range(some)])
    print(f"  analyse in a loop, all cores: {some} frames in {t:6.2f} s, {t / some * 1e3:6.2f} ms a frame")
    print("one spheres call (median):")
    for n in (20, 50, 115):
        x = walk(n, n)
        for threads in (0, 1):
            t = per_call(lambda: varnholt.analyse(x, fit="spheres", threads=threads))
            label = "all cores" if threads == 0 else "1 thread"
            print(f"  {n:4d} atoms, {label:9}: {t * 1e3:8.3f} ms")


if __name__ == "__main__":
    main()
