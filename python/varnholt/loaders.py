"""Results read back from the files the command line writes: a JSON file of
`varnholt run --json`, or a machine report with its statistics file."""

import json
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

from ._varnholt import Result, read_machine_report

BIN_EDGES = np.asarray(Result.bin_edges)


@dataclass
class StoredResult:
    """A result read back from a file, with the attribute names of
    varnholt.Result. Combinations hold residue numbers, as the file does
    (varnholt.Result holds positions); a machine report holds only what the
    plots need."""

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
    # From a JSON file besides:
    codes: str = ""
    f_ratio: np.ndarray = None
    global_ratio: np.ndarray = None
    global_combination: np.ndarray = None  # (N, width) residue numbers, -1 for none
    memory_radii: np.ndarray = None  # (N, memory), 0.0 for an empty slot, NaN for a value that is not a number
    memory_combinations: np.ndarray = None  # (N, memory, width) residue numbers, -1 for none
    thickness_combination: np.ndarray = None
    combinations: int = 0
    degenerate: int = 0
    skipped: int = 0
    input: str = ""
    entry: str = ""
    model: int = None
    chain: str = None


def _floats(values):
    return np.array([np.inf if v is None else v for v in values], dtype=np.float64).astype(np.float32)


def _numbers(values):
    """Residue numbers, nested lists of them; None (no atom) as -1."""
    if isinstance(values, list):
        return [_numbers(v) for v in values]
    return -1 if values is None else values


def load_json(path):
    """A result from a JSON file of `varnholt run --json` (or Result.to_json):
    every array of the file, the radii as the 32-bit values they were."""
    doc = json.loads(Path(path).read_text())
    residues = doc["residues"]
    chain = f" chain {doc['chain']}" if doc.get("chain") else ""
    width = 3 if doc["analysis"] == "circles" else 4
    n, memory = len(residues["number"]), doc["memory"]
    memory_combinations = [[c if c is not None else [None] * width for c in atom] for atom in residues["memory_combinations"]]
    counts = doc["counts"]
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
        codes="".join(residues["code"]),
        f_ratio=_floats(residues["f_ratio"]),
        global_ratio=_floats(residues["global_ratio"]),
        global_combination=np.array(_numbers(residues["global_combination"]), dtype=np.int32).reshape(n, width),
        memory_radii=np.array([[np.nan if r is None else r for r in atom] for atom in residues["memory_radii"]],
                              dtype=np.float64).astype(np.float32).reshape(n, memory),
        memory_combinations=np.array(_numbers(memory_combinations), dtype=np.int32).reshape(n, memory, width),
        thickness_combination=np.array(_numbers(doc["thickness_combination"]), dtype=np.int32),
        combinations=counts["combinations"],
        degenerate=counts["degenerate"],
        skipped=counts["skipped"],
        input=doc["input"],
        entry=doc["entry"],
        model=doc["model"],
        chain=doc["chain"],
    )


def load_machine_report(report, statistics=None):
    """A result from a machine report (.cir or .sph) and its statistics file
    (.cdt or .sdt; by default the one beside it), read by the library. The
    report holds radii in units of the thickness: the local radius, and per
    atom its memory list, whose first entry, the smallest radius through the
    atom, stands in for the global radius."""
    report = Path(report)
    if statistics is None:
        statistics = report.with_suffix({".cir": ".cdt", ".sph": ".sdt"}.get(report.suffix, ".cdt"))
    read = read_machine_report(str(report), str(statistics))
    smallest = read["memory_ratios"][:, 0] if read["memory"] else np.zeros(len(read["residues"]), np.float32)
    return StoredResult(
        fit=read["fit"],
        residues=read["residues"],
        local_radius=read["local_ratio"],
        global_radius=np.where(smallest == 0, np.inf, smallest).astype(np.float32),
        thickness=1.0,
        histogram=read["histogram"],
        unit="thickness",
        global_label="smallest radius",
        title=report.name,
        f_ratio=read["f_ratio"],
        memory_radii=read["memory_ratios"],
    )


def load(path, statistics=None):
    """A JSON file or a machine report, told apart by its first character."""
    with open(path, "rb") as f:
        first = f.read(1)
    return load_json(path) if first == b"{" else load_machine_report(path, statistics)
