"""analyse() and read(): the command line's numbers bit for bit, clear errors, the interpreter kept free."""

import _thread
import json
import os
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import varnholt


def as_float32(values):
    return np.array([np.inf if v is None else v for v in values], dtype=np.float64).astype(np.float32)


@pytest.mark.parametrize("fit,ext", [("circles", "cir"), ("spheres", "sph")])
def test_equals_the_command_lines_json_bit_for_bit(run_1k6p_b, structures, fit, ext):
    doc = json.loads((run_1k6p_b / "json" / f"1k6pB.{ext}.json").read_text())
    chain = varnholt.read(str(structures / "1k6p.cif.gz"), chain="B")
    r = varnholt.analyse(chain.coords, fit=fit, residues=chain.residues)
    residues = doc["residues"]
    np.testing.assert_array_equal(r.residues, residues["number"])
    assert chain.codes == "".join(residues["code"])
    for name in ("local_radius", "global_radius", "f_ratio", "global_ratio"):
        assert getattr(r, name).tobytes() == as_float32(residues[name]).tobytes(), name
    memory = np.array([[np.inf if v is None else v for v in row] for row in residues["memory_radii"]])
    assert r.memory_radii.tobytes() == memory.astype(np.float32).tobytes()
    # Combinations as residue numbers; here residue numbers are the positions.
    combination = np.array([[0 if p is None else p for p in c] for c in residues["global_combination"]])
    assert ((r.global_combination == combination) | (combination == 0)).all()
    # Positions here, residue numbers in the JSON.
    assert (r.residues[r.thickness_combination - 1] == np.array(doc["thickness_combination"])).all()
    assert np.float32(r.thickness) == np.float32(doc["thickness"])
    np.testing.assert_array_equal(r.histogram, doc["histogram"]["counts"])
    assert r.histogram.dtype == np.int64  # a bin passes 2^31 from about 470 atoms on
    assert (r.combinations, r.degenerate, r.skipped) == tuple(doc["counts"][k] for k in ("combinations", "degenerate", "skipped"))


def test_coordinates_are_rounded_once_to_32_bits():
    rng = np.random.default_rng(3)
    coords = np.cumsum(rng.normal(0, 2.2, size=(30, 3)), axis=0)
    a = varnholt.analyse(coords, fit="spheres", threads=1)
    b = varnholt.analyse(coords.astype(np.float32), fit="spheres", threads=3)
    assert a.global_radius.tobytes() == b.global_radius.tobytes()
    assert a.histogram.tolist() == b.histogram.tolist()
    with pytest.raises(ValueError):
        a.global_radius[0] = 1.0  # the result's own buffer, read-only


@pytest.mark.parametrize(
    "coords,fit,message",
    [
        (np.zeros((5, 2)), "circles", "shape"),
        (np.zeros(15), "circles", "shape"),
        ([[0, 0, 0], [1, 0, 0], [0, 1, float("nan")], [0, 0, 1], [1, 1, 1]], "circles", "not a finite"),
        ([[0, 0, 0], [1, 0, 0], [0, 1, float("inf")], [0, 0, 1], [1, 1, 1]], "spheres", "not a finite"),
        ([[0, 0, 0], [1, 0, 0], [0, 1, 3e7], [0, 0, 1], [1, 1, 1]], "spheres", "too large"),
        ([[0, 0, 0], [1, 0, 0], [0, 1, 12000], [0, 0, 1], [1, 1, 1]], "spheres", "z coordinate of atom 3 12000 is too large for spheres"),
        (np.zeros((3, 3)), "circles", "at least 4"),
        (np.eye(4, 3), "spheres", "at least 5"),
        (np.eye(5, 3), "ellipses", "fit must be"),
        ([["a", "b", "c"]] * 5, "circles", "real numbers"),
    ],
)
def test_bad_input_is_a_value_error(coords, fit, message):
    with pytest.raises(ValueError, match=message):
        varnholt.analyse(coords, fit=fit)


def test_spheres_take_smaller_coordinates_than_circles_and_read_refuses_the_rest(tmp_path):
    coords = [[0, 0, 0], [1, 0, 0], [0, 1, 12000], [0, 0, 1], [1, 1, 1]]
    assert varnholt.analyse(coords, fit="circles").histogram is not None
    lines = ["Atom cartesian coordinates from PDB", "", "", "Atom type  : CA ", "Resolution [A] : 0.00", "", "", ""]
    lines += ["%5d%10.3f%10.3f%10.3f%9d%6dG" % (k, 3.8 * k, k % 2, 0, k, k) for k in range(1, 6)]
    lines[9] = lines[9][:5] + "    1.0E07" + lines[9][15:]
    (tmp_path / "huge.dat").write_text("\n".join(lines) + "\n")
    with pytest.raises(ValueError, match=r"huge.dat: line 10: the x coordinate 1e\+07 is too large"):
        varnholt.read(str(tmp_path / "huge.dat"))


class Falsehood:
    def __bool__(self):
        raise ZeroDivisionError("no truth here")


@pytest.mark.parametrize(
    "callback,outcome",
    [
        (lambda share: "no", None),  # a non-empty string is true: go on
        (lambda share: None, None),
        (lambda share: [], ValueError),  # false: stop
        (lambda share: 0, ValueError),
        (lambda share: Falsehood(), ZeroDivisionError),  # the caller gets the exception
        (lambda share: 1 / 0, ZeroDivisionError),
    ],
)
def test_the_progress_callback_is_taken_by_its_truth(callback, outcome):
    # Long enough for calls before the end (the first after 20 ms).
    coords = np.cumsum(np.random.default_rng(5).normal(0, 2.2, size=(130, 3)), axis=0)
    if outcome is None:
        assert varnholt.analyse(coords, fit="spheres", threads=1, progress=callback).histogram is not None
    else:
        with pytest.raises(outcome):
            varnholt.analyse(coords, fit="spheres", threads=1, progress=callback)


def test_read_names_the_chains_and_the_failures(structures, tmp_path):
    with pytest.raises(ValueError, match=r"2 protein chains \(A, B\)"):
        varnholt.read(str(structures / "1k6p.cif.gz"))
    with pytest.raises(ValueError, match=r"no chain C .*protein chains: A, B"):
        varnholt.read(str(structures / "1k6p.cif.gz"), chain="C")
    with pytest.raises(ValueError, match="no protein chain"):
        varnholt.read(str(structures / "4p5j.cif.gz"))
    with pytest.raises(FileNotFoundError):
        varnholt.read(str(tmp_path / "gone.cif"))
    chain = varnholt.read(str(structures / "1l2y.pdb.gz"))
    assert (chain.entry, chain.chain, chain.model, len(chain), chain.resolution) == ("1L2Y", "A", 1, 20, 0.0)
    assert chain.coords.dtype == np.float32 and chain.coords.shape == (20, 3)


def test_read_refuses_a_truncated_gzip_file(structures, tmp_path):
    cut = tmp_path / "cut.cif.gz"
    cut.write_bytes((structures / "1k6p.cif.gz").read_bytes()[:-5000])
    with pytest.raises(ValueError, match="cut.cif.gz: the gzip data ends inside member 1: the file is truncated"):
        varnholt.read(str(cut), chain="A")


@pytest.mark.parametrize("started", ["0", "2"])
def test_threads_the_system_refuses_leave_the_work_to_fewer(started):
    shim = os.environ.get("VARNHOLT_THREAD_LIMIT_SHIM")
    if not shim:
        pytest.skip("the thread-limit shim is not built (set VARNHOLT_THREAD_LIMIT_SHIM)")
    code = (
        "import numpy as np, varnholt\n"
        "c = np.cumsum(np.random.default_rng(2).normal(0, 2.2, size=(60, 3)), axis=0)\n"
        "print(varnholt.analyse(c, fit='spheres', threads=8).global_radius.tobytes().hex())\n"
    )
    # (OpenBLAS, where numpy loads it, starts no threads of its own then.)
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    free = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True)
    env.update(LD_PRELOAD=shim, VARNHOLT_TEST_THREADS=started)
    limited = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)
    assert (limited.returncode, limited.stdout) == (0, free.stdout), limited.stderr


def test_the_sweeps_free_the_interpreter_and_stop_on_ctrl_c():
    rng = np.random.default_rng(7)
    steps = rng.normal(size=(700, 3))
    coords = np.cumsum(3.8 * steps / np.linalg.norm(steps, axis=1)[:, None], axis=0)
    ticks = []

    def meanwhile():
        start = time.monotonic()
        while time.monotonic() - start < 0.5:
            ticks.append(1)
            time.sleep(0.01)
        _thread.interrupt_main()

    threading.Thread(target=meanwhile, daemon=True).start()
    start = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        varnholt.analyse(coords, fit="spheres")
    assert time.monotonic() - start < 2.0
    assert len(ticks) > 10  # the other thread ran while the sweeps did


def test_ctrl_c_stops_the_reading_of_a_large_structure_file(tmp_path):
    tags = ["group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id", "label_asym_id",
            "label_seq_id", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "auth_seq_id",
            "auth_asym_id", "pdbx_PDB_model_num"]
    rows = [
        f"ATOM {4 * r + k + 1} C {a} . GLY A {r + 1} {r * 0.37 % 900:.3f} {r * 0.11 % 700:.3f} 0.500 1 10 {r + 1} A 1"
        for r in range(40000)
        for k, a in enumerate(("N", "CA", "C", "O"))
    ]
    big = tmp_path / "big.cif"
    big.write_text("data_BIG\nloop_\n" + "".join(f"_atom_site.{t}\n" for t in tags) + "\n".join(rows) + "\n")

    def meanwhile():
        time.sleep(0.3)
        _thread.interrupt_main()

    threading.Thread(target=meanwhile, daemon=True).start()
    start = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        varnholt.read(str(big))  # seconds of parsing
    assert time.monotonic() - start < 1.3

