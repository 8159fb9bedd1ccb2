"""The `varnholt` command of the Python package: the program itself, byte for byte."""

import subprocess
import sys

import pytest
from conftest import ROOT


def _both(binary, tmp_path, arguments, stdin=None, cwd=None):
    """Runs the program and `python -m varnholt` with the same arguments, each in a folder of its own."""
    outcomes = []
    for name, command in (("native", [str(binary)]), ("python", [sys.executable, "-m", "varnholt"])):
        where = tmp_path / name
        where.mkdir()
        if cwd is not None:
            subprocess.run(["cp", "-r", f"{cwd}/.", str(where)], check=True)
        done = subprocess.run(command + arguments, cwd=where, input=stdin, capture_output=True)
        files = {p.relative_to(where): p.read_bytes() for p in sorted(where.rglob("*")) if p.is_file()}
        if "table.tsv" in map(str, files):  # but for its last column, the seconds each analysis took
            table = files.pop(next(p for p in files if str(p) == "table.tsv"))
            files["table.tsv"] = [line.rsplit(b"\t", 1)[0] for line in table.splitlines()]
        outcomes.append((done.returncode, done.stdout, done.stderr, files))
    return outcomes


@pytest.mark.parametrize(
    "arguments",
    [
        ["run", "--json", "--annotate", "--summary", "table.tsv", "STRUCTURE"],
        ["convert", "-o", "-", "STRUCTURE", "--chain", "B"],
        ["run", "--fit", "sideways", "STRUCTURE"],  # a usage error
        ["run", "missing.cif"],  # an input that fails
    ],
)
def test_the_command_is_the_program(binary, structures, tmp_path, arguments):
    arguments = [str(structures / "1k6p.cif.gz") if a == "STRUCTURE" else a for a in arguments]
    native, python = _both(binary, tmp_path, arguments)
    assert python == native


def test_the_command_without_arguments_is_the_dialogue(binary, tmp_path):
    native, python = _both(binary, tmp_path, [], stdin=b"1\n1lcdA.hlx\n2\n", cwd=ROOT / "examples")
    assert native[0] == 0 and python == native
