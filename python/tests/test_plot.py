"""The plots under a headless backend: what they draw is the result's numbers."""

import numpy as np
import pytest

import varnholt
from varnholt import loaders, plot, plot_command


@pytest.fixture(scope="module")
def chain(structures):
    return varnholt.read(str(structures / "1k6p.cif.gz"), chain="B")


def test_profile_draws_the_results_arrays(chain):
    r = varnholt.analyse(chain.coords, fit="spheres", residues=chain.residues)
    fig = plot.profile(r, chain=chain)
    lines = {line.get_gid(): line for line in fig.axes[0].get_lines()}
    for gid, values in (("global", r.global_radius), ("local", r.local_radius)):
        x, y = lines[gid].get_xdata(), lines[gid].get_ydata()
        drawn = ~np.isnan(x)  # NaN points only break the line at chain breaks
        np.testing.assert_array_equal(x[drawn], r.residues)
        expected = np.where(np.isfinite(values) & (values > 0), values, np.nan).astype(np.float64)
        np.testing.assert_array_equal(y[drawn], expected)
    assert lines["thickness"].get_ydata()[0] == r.thickness
    assert len(fig.axes[0].patches) >= len(chain.helices) + len(chain.strands)


def test_histogram_bars_are_the_statistics_files_counts(run_1k6p_b):
    report = run_1k6p_b / "machine" / "1k6pB.sph"
    counts = [int(line[10:20]) for line in (run_1k6p_b / "machine" / "1k6pB.sdt").read_text("latin-1").splitlines()]
    for result in (loaders.load(str(report)), loaders.load(str(run_1k6p_b / "json" / "1k6pB.sph.json"))):
        fig = plot.histogram(result, log=True)
        (stairs,) = [p for p in fig.axes[0].patches if p.get_gid() == "counts"]
        values, edges, _ = stairs.get_data()
        assert values.tolist() == counts
        assert edges[0] == 1.0 and edges[-1] == 3.0 and len(edges) == 201
        assert fig.axes[0].get_yscale() == "log"


def _walk(n, seed):
    rng = np.random.default_rng(seed)
    steps = rng.normal(size=(n, 3))
    return np.cumsum(3.8 * steps / np.linalg.norm(steps, axis=1)[:, None], axis=0)


@pytest.fixture(scope="module")
def large_and_small():
    """Sphere results with tens of millions of quadruples in the last bin, and with a few hundred."""
    large = varnholt.analyse(_walk(150, 3), fit="spheres")
    small = varnholt.analyse(_walk(12, 4), fit="spheres")
    assert large.histogram[-1] > 10_000_000 and 100 < small.histogram[-1] < 1000
    return large, small


def _labels(fig):
    """The tick labels a reader sees, with their tick's value: drawn, in view, with text."""
    renderer = fig.canvas.get_renderer()
    seen = []
    for ax in fig.axes:
        for axis in (ax.xaxis, ax.yaxis):
            low, high = sorted(axis.get_view_interval())
            for tick in axis.get_major_ticks() + axis.get_minor_ticks():
                label = tick.label1
                if label.get_visible() and label.get_text() and low <= tick.get_loc() <= high:
                    seen.append((axis is ax.yaxis and ax.get_yscale() == "log", tick.get_loc(), label,
                                 label.get_window_extent(renderer)))
    return seen


def test_log_axes_label_whole_decades_and_no_label_overlaps(large_and_small, tmp_path):
    for r in large_and_small:
        for fig, log in ((plot.histogram(r, log=True), True), (plot.profile(r), True), (plot.histogram(r), False)):
            fig.canvas.draw()
            labels = _labels(fig)
            decades = [(loc, label.get_text()) for log, loc, label, _ in labels if log]
            assert bool(decades) == log, "a log axis without a label"
            for loc, text in decades:
                assert np.log10(loc) == round(np.log10(loc)), (loc, text)
                assert text.startswith("$\\mathdefault{10^{"), text  # one notation: 10^k
            boxes = [box for *_, box in labels]
            for a in range(len(boxes)):
                for b in range(a + 1, len(boxes)):
                    assert not boxes[a].overlaps(boxes[b]), (labels[a][2].get_text(), labels[b][2].get_text())


@pytest.mark.parametrize("log", [False, True])
def test_the_count_axis_fits_the_bins_below_the_last(large_and_small, log):
    large, _ = large_and_small
    ax = plot.histogram(large, log=log).axes[0]
    low, high = ax.get_ylim()
    assert large.histogram[:-1].max() <= high < large.histogram[-1]
    (right,) = [t for t in ax.texts + [ax._right_title] if t.get_gid() == "last bin"]
    assert f"{large.histogram[-1]:,}" in right.get_text()


def test_a_profile_from_json_shades_what_the_file_declares(run_1k6p_b, chain):
    stored = loaders.load(str(run_1k6p_b / "json" / "1k6pB.sph.json"))
    assert stored.helices == list(chain.helices) and stored.strands == list(chain.strands)
    assert stored.helices and stored.strands
    ax = plot.profile(stored).axes[0]
    assert len([p for p in ax.patches if p.get_gid() == "helix"]) == len(chain.helices)
    assert len([p for p in ax.patches if p.get_gid() == "strand"]) == len(chain.strands)


@pytest.mark.parametrize("source", ["json/1k6pB.cir.json", "machine/1k6pB.cir"])
@pytest.mark.parametrize("ext,magic", [("png", b"\x89PNG"), ("svg", b"<?xml")])
def test_the_command_writes_png_and_svg(run_1k6p_b, tmp_path, source, ext, magic):
    out = tmp_path / f"plot.{ext}"
    assert plot_command.main([str(run_1k6p_b / source), "-o", str(out)]) == 0
    assert out.read_bytes().startswith(magic)


def test_the_command_names_a_file_it_cannot_read(tmp_path, capsys):
    (tmp_path / "x.cir").write_text("not a report\n")
    assert plot_command.main([str(tmp_path / "x.cir"), "-o", str(tmp_path / "x.png")]) == 1
    assert "not a machine report" in capsys.readouterr().err


def test_chain_breaks_are_gaps():
    rng = np.random.default_rng(5)
    steps = rng.normal(size=(20, 3))
    coords = np.cumsum(3.8 * steps / np.linalg.norm(steps, axis=1)[:, None], axis=0)
    coords[10:] += 30.0  # ten residues missing between the halves
    residues = np.r_[1:11, 21:31]
    r = varnholt.analyse(coords, fit="circles", residues=residues)
    line = {l.get_gid(): l for l in plot.profile(r).axes[0].get_lines()}["global"]
    x = line.get_xdata()
    assert len(x) == 21 and np.isnan(x[10]) and x[9] == 10 and x[11] == 21
