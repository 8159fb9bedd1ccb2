"""What the tests share: the command-line program, the fixtures, a run of it."""

import os
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
STRUCTURES = ROOT / "tests" / "data" / "structures"


@pytest.fixture(scope="session")
def binary():
    path = Path(os.environ.get("VARNHOLT_BINARY", ROOT / "build" / "bin" / "varnholt"))
    if not path.exists():
        pytest.skip(f"the varnholt program is not built ({path}); set VARNHOLT_BINARY")
    return path


@pytest.fixture(scope="session")
def structures():
    return STRUCTURES


@pytest.fixture(scope="session")
def run_1k6p_b(binary, tmp_path_factory):
    """`varnholt run --json` on chain B of 1k6p: the folder of its outputs."""
    out = tmp_path_factory.mktemp("run")
    subprocess.run(
        [str(binary), "run", "--quiet", "--json", "--chain", "B", "--out", str(out), str(STRUCTURES / "1k6p.cif.gz")],
        check=True,
    )
    return out / "whole"
