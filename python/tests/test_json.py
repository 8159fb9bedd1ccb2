"""Results saved from Python as the command line saves them, and read back."""

import subprocess

import numpy as np
import pytest

import varnholt


@pytest.mark.parametrize(
    "source,chain_id",
    [("structures/1k6p.cif.gz", "B"), ("1lcdA.hlx", None)],
)
@pytest.mark.parametrize("fit,ext", [("circles", "cir"), ("spheres", "sph")])
def test_to_json_is_the_command_lines_file(binary, structures, tmp_path, source, chain_id, fit, ext):
    path = str(structures.parent / source)
    chain = varnholt.read(path, chain=chain_id)
    r = varnholt.analyse(chain.coords, fit=fit, residues=chain.residues)
    r.to_json(str(tmp_path / "python.json"), chain=chain)
    arguments = [str(binary), "run", "--quiet", "--json", "--fit", "both", "--out", str(tmp_path / "out"), path]
    if chain_id:
        arguments[2:2] = ["--chain", chain_id]
    subprocess.run(arguments, check=True, cwd=tmp_path)
    (written,) = (tmp_path / "out").glob(f"*/json/*.{ext}.json")
    assert (tmp_path / "python.json").read_bytes() == written.read_bytes()


def test_load_json_gives_the_arrays_back(structures, tmp_path):
    chain = varnholt.read(str(structures / "1k6p.cif.gz"), chain="A")
    r = varnholt.analyse(chain.coords, fit="spheres", residues=chain.residues)
    r.to_json(str(tmp_path / "a.json"), chain=chain)
    back = varnholt.load_json(str(tmp_path / "a.json"))
    for name in ("local_radius", "global_radius", "f_ratio", "global_ratio", "memory_radii"):
        assert getattr(back, name).tobytes() == getattr(r, name).tobytes(), name
    as_residues = lambda positions: np.where(positions > 0, chain.residues[np.maximum(positions, 1) - 1], -1)  # noqa: E731
    assert (back.global_combination == as_residues(r.global_combination)).all()
    empty = r.memory_radii == 0  # an empty slot's combination is null in the file
    assert (back.memory_combinations[~empty] == as_residues(r.memory_combinations)[~empty]).all()
    assert back.histogram.tolist() == r.histogram.tolist() and np.float32(back.thickness) == np.float32(r.thickness)
    assert (back.entry, back.chain, back.model, back.codes) == ("1K6P", "A", 1, chain.codes)
    assert back.helices == list(chain.helices)


def test_to_json_without_a_chain_or_a_thickness(tmp_path):
    steps = np.random.default_rng(3).normal(size=(12, 3))
    coords = np.cumsum(3.8 * steps / np.linalg.norm(steps, axis=1)[:, None], axis=0)
    r = varnholt.analyse(coords, fit="circles")
    r.to_json(str(tmp_path / "bare.json"))
    back = varnholt.load_json(str(tmp_path / "bare.json"))
    assert back.residues.tolist() == list(range(1, 13)) and back.codes == "X" * 12 and back.chain is None
    line = varnholt.analyse(np.c_[np.arange(8) * 3.8, np.zeros(8), np.zeros(8)], fit="spheres")
    with pytest.raises(ValueError, match="no thickness"):
        line.to_json(str(tmp_path / "line.json"))
    with pytest.raises(OSError):
        r.to_json(str(tmp_path / "no" / "such" / "folder" / "x.json"))
