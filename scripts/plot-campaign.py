#!/usr/bin/env python3
"""Plots of a campaign folder, as PNG and SVG beside its runs.csv.

Usage: plot-campaign.py DIR

The figures (campaign_figures.py beside this script says what each shows): estimators,
by_<parameter> for each parameter that varies, and steps. Exit status 3 when matplotlib is
missing, 1 when DIR's summary.csv or runs.csv cannot be read or a plot cannot be written.
"""
import os
import sys

try:
    import matplotlib

    matplotlib.use("Agg")
except ImportError:
    sys.exit(3)

# The figures themselves, beside this script (installed with it).
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import campaign_figures  # noqa: E402


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    folder = sys.argv[1]
    try:
        summary, runs, setting = campaign_figures.read(folder)
    except OSError as error:
        print(f"plot-campaign: cannot read {error.filename}: {error.strerror}", file=sys.stderr)
        return 1
    matplotlib.rcParams["svg.hashsalt"] = "ordavex"
    try:
        written = campaign_figures.figures(folder, summary, runs, setting)
    except OSError as error:
        print(f"plot-campaign: cannot write {error.filename}: {error.strerror}", file=sys.stderr)
        return 1
    print("plots: " + ", ".join(written))
    return 0


if __name__ == "__main__":
    sys.exit(main())
