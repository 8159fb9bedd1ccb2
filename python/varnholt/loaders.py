"""Results read back from the files the command line writes: a JSON file of
`varnholt run --json`, or a machine report with its statistics file."""

import json
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

from ._varnholt import Result

BIN_EDGES = np.asarray(Result.bin_edges)


@dataclass
class StoredResult:
    """The numbers the plots need, with the attribute names of varnholt.Result."""

    fit: str
    residues: np.ndarray
    local_radius: np.ndarray
    global_radius: np.ndarray
    thickness: float
    histogram: np.ndarray
    bin_edges: np.ndarray = field(default_factory=lambda: BIN_EDGES.copy())
    unit: str = "Angstrom"  # radii of a machine report are in units of the thickness
    global_label: str = "global radius"
    title: str = ""
    helices: list = field(default_factory=list)  # (first, last) residue numbers, as the structure file declares them
    strands: list = field(default_factory=list)


def _floats(values):
    return np.array([np.inf if v is None else v for v in values], dtype=np.float64).astype(np.float32)


def load_json(path):
    """A result from a JSON file of `varnholt run --json`."""
    doc = json.loads(Path(path).read_text())
    residues = doc["residues"]
    chain = f" chain {doc['chain']}" if doc.get("chain") else ""
    return StoredResult(
        fit=doc["analysis"],
        residues=np.array(residues["number"], dtype=np.int32),
        local_radius=_floats(residues["local_radius"]),
        global_radius=_floats(residues["global_radius"]),
        thickness=float(np.float32(doc["thickness"])),
        histogram=np.array(doc["histogram"]["counts"], dtype=np.int64),
        title=f"{doc['entry']}{chain}, {doc['analysis']}",
        helices=[tuple(h) for h in doc.get("helices", [])],
        strands=[tuple(s) for s in doc.get("strands", [])],
    )


def _field(text):
    """A fixed-width number; a field of asterisks (too wide to print) is NaN."""
    try:
        return float(text)
    except ValueError:
        return np.nan


def _report_lines(path):
    return Path(path).read_bytes().decode("latin-1").splitlines()


def load_machine_report(report, statistics=None):
    """A result from a machine report (.cir or .sph) and its statistics file
    (.cdt or .sdt; by default the one beside it). The report holds radii in
    units of the thickness: the local radius, and per atom its memory list,
    whose first entry, the smallest radius through the atom, stands in for
    the global radius."""
    report = Path(report)
    if statistics is None:
        statistics = report.with_suffix({".cir": ".cdt", ".sph": ".sdt"}.get(report.suffix, ".cdt"))
    lines = _report_lines(report)
    if not lines or lines[0].strip() not in ("Circles", "Spheres"):
        raise ValueError(f"{report}: not a machine report of varnholt")
    memory = int(lines[6])
    rows = [l for l in lines[8:] if l.strip()]
    local = np.array([_field(r[5:15]) for r in rows], dtype=np.float32)
    smallest = np.array([_field(r[30:37]) for r in rows], dtype=np.float32)
    residues = np.array([int(r[30 + 7 * memory: 38 + 7 * memory]) for r in rows], dtype=np.int32)
    counts = np.array([int(l[10:20]) for l in _report_lines(statistics)[:200]], dtype=np.int64)
    return StoredResult(
        fit="circles" if lines[0].strip() == "Circles" else "spheres",
        residues=residues,
        local_radius=local,
        global_radius=np.where(smallest == 0, np.inf, smallest).astype(np.float32),
        thickness=1.0,
        histogram=counts,
        unit="thickness",
        global_label="smallest radius",
        title=report.name,
    )


def load(path, statistics=None):
    """A JSON file or a machine report, told apart by its first character."""
    with open(path, "rb") as f:
        first = f.read(1)
    return load_json(path) if first == b"{" else load_machine_report(path, statistics)
