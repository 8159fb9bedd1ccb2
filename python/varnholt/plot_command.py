"""varnholt-plot: the radius profile and the histogram of a result, from a
JSON file of `varnholt run --json` or a machine report with its statistics
file, to PNG or SVG (chosen by the output's extension)."""

import argparse
import sys

from . import loaders

EXAMPLES = """examples:
  varnholt-plot results/whole/json/1k6pB.sph.json -o 1k6pB.png
  varnholt-plot results/whole/machine/1k6pB.cir -o 1k6pB-circles.svg --linear
  varnholt-plot results/whole/machine/1k6pB.cir --statistics other.cdt -o h.png --what histogram"""


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="varnholt-plot", description=__doc__, epilog=EXAMPLES, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    parser.add_argument("input", help="a JSON file of `varnholt run --json`, or a machine report (.cir or .sph)")
    parser.add_argument("-o", "--output", required=True, help="the picture to write: .png or .svg")
    parser.add_argument("--statistics", help="the statistics file of a machine report (default: the one beside it)")
    parser.add_argument("--what", choices=["both", "profile", "histogram"], default="both")
    parser.add_argument("--linear", action="store_true", help="linear axes (the default is logarithmic: the last bin "
                        "and the local radii of straight stretches dwarf the rest)")
    args = parser.parse_args(argv)
    if not args.output.lower().endswith((".png", ".svg")):
        parser.error("the output must end in .png or .svg")

    try:
        result = loaders.load(args.input, args.statistics)
    except (OSError, ValueError, KeyError, IndexError) as e:
        print(f"varnholt-plot: {args.input}: {e}", file=sys.stderr)
        return 1

    from . import plot
    import matplotlib.pyplot as plt

    if args.what == "both":
        fig, (top, bottom) = plt.subplots(2, 1, figsize=(8, 6.5), layout="constrained")
        plot.profile(result, ax=top, log=not args.linear)
        plot.histogram(result, ax=bottom, log=not args.linear)
    elif args.what == "profile":
        fig = plot.profile(result, log=not args.linear)
    else:
        fig = plot.histogram(result, log=not args.linear)
    try:
        fig.savefig(args.output, dpi=120)
    except OSError as e:
        print(f"varnholt-plot: {args.output}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
