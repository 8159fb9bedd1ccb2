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


def _decades(ax, low, high):
    """A logarithmic y axis from a little below the decade at or below `low`
    (so that its label clears the x axis's first one) to the decade at or
    above `high`, labelled at whole decades only, as 10^k; the ticks between
    them unlabelled."""
    ax.set_yscale("log")
    bottom = 10.0 ** np.floor(np.log10(low))
    top = max(10.0 ** np.ceil(np.log10(high)), bottom * 10)
    ax.set_ylim(bottom / 10 ** (0.06 * np.log10(top / bottom) + 0.1), top)
    ax.yaxis.set_major_locator(matplotlib.ticker.LogLocator(base=10, numticks=8))
    ax.yaxis.set_major_formatter(matplotlib.ticker.LogFormatterMathtext(base=10))
    ax.yaxis.set_minor_locator(matplotlib.ticker.LogLocator(base=10, subs=np.arange(2, 10), numticks=8))
    ax.yaxis.set_minor_formatter(matplotlib.ticker.NullFormatter())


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
    (its residue numbers, secondary structure and coordinates are used); a
    result loaded from a JSON file of a structure chain brings its own
    helices and strands.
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
    declared = chain if chain is not None else result
    helices, strands = getattr(declared, "helices", None) or [], getattr(declared, "strands", None) or []
    for first, last in helices:
        ax.axvspan(first - 0.5, last + 0.5, color="tab:red", alpha=0.12, lw=0, gid="helix")
    for first, last in strands:
        ax.axvspan(first - 0.5, last + 0.5, color="tab:green", alpha=0.12, lw=0, gid="strand")
    if len(helices):
        ax.fill_between([], [], color="tab:red", alpha=0.12, label="helix")
    if len(strands):
        ax.fill_between([], [], color="tab:green", alpha=0.12, label="strand")
    ax.set_xlabel("residue")
    ax.set_ylabel("radius / thickness" if unit == "thickness" else "radius (\u00c5)")
    if log:
        drawn = np.concatenate([glob[np.isfinite(glob) & (glob > 0)], local[np.isfinite(local)]])
        if np.isfinite(result.thickness) and result.thickness > 0:
            drawn = np.append(drawn, result.thickness)
        if drawn.size:
            _decades(ax, drawn.min(), drawn.max())
        else:
            ax.set_yscale("log")
    kind = "sphere" if result.fit == "spheres" else "circle"
    name = f"{chain.entry} chain {chain.chain}, " if chain is not None and chain.chain else ""
    ax.set_title(getattr(result, "title", "") or f"{name}{kind} radii along the chain")
    ax.legend(loc="upper right", fontsize="small", frameon=False)
    ax.margins(x=0.01)
    return fig


def histogram(result, ax=None, log=False):
    """The 200 counts of radii relative to the thickness, as stairs over the
    bin edges (1.00 to 3.00; the first bin also holds smaller radii, the last
    larger ones); `log` for a logarithmic count axis. The last bin holds most
    combinations of any chain, so the count axis fits the other 199 bins:
    the last one runs off the top, and its count is written above the plot."""
    if result.histogram is None:
        raise ValueError("the result has no histogram: no atom has a radius")
    fig, ax = _axes(ax, size=(6, 3.5))
    counts = np.asarray(result.histogram)
    edges = np.asarray(result.bin_edges)
    ax.stairs(counts, edges, fill=True, color="tab:blue", alpha=0.7, gid="counts")
    ax.set_xlabel("radius / thickness")
    ax.set_ylabel("combinations")
    others = counts[:-1]
    if log:
        shown = others[others > 0]
        _decades(ax, shown.min() if shown.size else 1, shown.max() * 1.05 if shown.size else 10)
    else:
        ax.set_ylim(0, max(int(others.max()), 1) * 1.08)
    kind = "spheres" if result.fit == "spheres" else "circles"
    ax.set_title(getattr(result, "title", "") or f"histogram of the {kind}", loc="left")
    ax.set_title(f"last bin (2.99 and beyond): {int(counts[-1]):,}", loc="right", fontsize="small", gid="last bin")
    ax.set_xlim(edges[0], edges[-1])
    return fig
