"""Plots of a result with matplotlib: the radius profile along the chain and
the histogram of radii relative to the thickness. Each function draws into
`ax` (a new figure when None) and returns the figure."""

import os

import matplotlib

if not os.environ.get("DISPLAY") and not os.environ.get("MPLBACKEND"):
    matplotlib.use("Agg")  # no display: draw to files only

import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.ticker  # noqa: E402
import numpy as np  # noqa: E402

# A chain break: consecutive C-alpha atoms further apart than this (Angstrom).
BREAK_DISTANCE = 4.2


def _log_y(ax):
    """A logarithmic y axis labelled in plain numbers (3, 10, 30), not powers of ten."""
    ax.set_yscale("log")
    plain = matplotlib.ticker.FuncFormatter(lambda v, _: f"{v:g}")
    ax.yaxis.set_major_formatter(plain)
    ax.yaxis.set_minor_formatter(plain)


def _axes(ax, size=(8, 3.5)):
    if ax is None:
        fig, ax = plt.subplots(figsize=size, layout="constrained")
        return fig, ax
    return ax.figure, ax


def _breaks(residues, coords=None):
    """Indices i where a chain break separates atom i from atom i + 1: from the
    coordinates when known, else where residue numbers skip (an insertion
    code repeats a number without a break)."""
    if coords is not None and len(coords) == len(residues):
        gaps = np.linalg.norm(np.diff(np.asarray(coords, dtype=np.float64), axis=0), axis=1) > BREAK_DISTANCE
    else:
        step = np.diff(np.asarray(residues, dtype=np.int64))
        gaps = (step > 1) | (step < 0)
    return np.flatnonzero(gaps)


def _with_gaps(x, y, breaks):
    """The points of a line with a NaN point (x and y) after each break, so that it is not drawn across."""
    return np.insert(np.asarray(x, dtype=np.float64), breaks + 1, np.nan), np.insert(
        np.asarray(y, dtype=np.float64), breaks + 1, np.nan
    )


def profile(result, chain=None, ax=None, log=True):
    """Global and local radius along the residue numbers, the thickness as a
    line, the helices and strands the chain's file declares shaded, chain
    breaks as gaps. `chain` is what varnholt.read returned for the same atoms
    (its residue numbers, secondary structure and coordinates are used).
    The radius axis is logarithmic unless `log` is False: local radii of
    straight stretches are many times the global ones."""
    fig, ax = _axes(ax)
    residues = np.asarray(chain.residues if chain is not None else result.residues)
    coords = chain.coords if chain is not None else None
    breaks = _breaks(residues, coords)
    unit = getattr(result, "unit", "Angstrom")
    glob = np.where(np.isfinite(result.global_radius), result.global_radius, np.nan)  # inf: no radius
    local = np.where(np.asarray(result.local_radius) > 0, result.local_radius, np.nan)  # 0: no local radius
    x, y = _with_gaps(residues, glob, breaks)
    ax.plot(x, y, color="tab:blue", lw=1.4, label=getattr(result, "global_label", "global radius"), gid="global")
    x, y = _with_gaps(residues, local, breaks)
    ax.plot(x, y, color="tab:orange", lw=1.0, alpha=0.8, label="local radius", gid="local")
    if np.isfinite(result.thickness):
        ax.axhline(result.thickness, color="black", lw=0.8, ls="--", label=f"thickness {result.thickness:.3f}", gid="thickness")
    if chain is not None:
        for first, last in chain.helices:
            ax.axvspan(first - 0.5, last + 0.5, color="tab:red", alpha=0.12, lw=0)
        for first, last in chain.strands:
            ax.axvspan(first - 0.5, last + 0.5, color="tab:green", alpha=0.12, lw=0)
        if chain.helices:
            ax.fill_between([], [], color="tab:red", alpha=0.12, label="helix")
        if chain.strands:
            ax.fill_between([], [], color="tab:green", alpha=0.12, label="strand")
    ax.set_xlabel("residue")
    ax.set_ylabel("radius / thickness" if unit == "thickness" else "radius (\u00c5)")
    if log:
        _log_y(ax)
    kind = "sphere" if result.fit == "spheres" else "circle"
    name = f"{chain.entry} chain {chain.chain}, " if chain is not None and chain.chain else ""
    ax.set_title(getattr(result, "title", "") or f"{name}{kind} radii along the chain")
    ax.legend(loc="upper right", fontsize="small", frameon=False)
    ax.margins(x=0.01)
    return fig


def histogram(result, ax=None, log=False):
    """The 200 counts of radii relative to the thickness, as stairs over the
    bin edges (1.00 to 3.00; the first bin also holds smaller radii, the last
    larger ones); `log` for a logarithmic count axis."""
    if result.histogram is None:
        raise ValueError("the result has no histogram: no atom has a radius")
    fig, ax = _axes(ax, size=(6, 3.5))
    ax.stairs(np.asarray(result.histogram), np.asarray(result.bin_edges), fill=True, color="tab:blue", alpha=0.7, gid="counts")
    ax.set_xlabel("radius / thickness")
    ax.set_ylabel("combinations")
    if log:
        _log_y(ax)
    kind = "spheres" if result.fit == "spheres" else "circles"
    ax.set_title(getattr(result, "title", "") or f"histogram of the {kind}")
    ax.set_xlim(result.bin_edges[0], result.bin_edges[-1])
    last = int(np.asarray(result.histogram)[-1])
    ax.annotate(f"{last:,} in the last bin (2.99 and beyond)", xy=(result.bin_edges[-1], max(last, 1)), xytext=(-6, -4),
                textcoords="offset points", ha="right", va="top", fontsize="small")
    return fig
