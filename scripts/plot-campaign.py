#!/usr/bin/env python3
"""Plots of a campaign folder, as PNG and SVG beside its runs.csv.

Usage: plot-campaign.py DIR

A campaign of the reference model (its runs.csv scores the filters beside the set estimate on
the same steps) gets the figures of campaign_figures.py beside this script, from its
summary.csv: estimators, by_<parameter> for each parameter that varies, and steps (that file
says what each shows). A campaign of the landmark model gets:

- containment: the share of estimated steps whose box holds the truth against the outlier rate,
  one curve per q;
- width: the mean widths of x and y against the window length m;
- errors: the set estimate's own error bound against the position errors of both reference
  filters (plain and gated EKF), against the outlier rate.

A campaign over scenario files (a bound_scale column) has the scale of the bounds on the x axis
of containment and errors in place of the outlier rate. There every point is the mean over the
runs that share its x value (and curve), with a 95 % confidence interval from Student's t.

Exit status 3 when matplotlib is missing, 1 when a file of DIR cannot be read or a plot cannot
be written.
"""
import csv
import math
import os
import sys

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    sys.exit(3)

# The reference campaign's figures, beside this script (installed with it).
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import campaign_figures  # noqa: E402

# Two-sided 95 % quantiles of Student's t for 1 to 30 degrees of freedom; the normal one beyond.
T975 = [12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228, 2.201, 2.179,
        2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
        2.060, 2.056, 2.052, 2.048, 2.045, 2.042]


def mean_ci(values):
    n = len(values)
    mean = sum(values) / n
    if n < 2:
        return mean, 0.0
    sd = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1))
    t = T975[n - 2] if n - 1 <= len(T975) else 1.960
    return mean, t * sd / math.sqrt(n)


def number(cell):
    return float(cell) if cell != "" else None


def ratio(row, part, whole):
    p, w = number(row[part]), number(row[whole])
    return p / w if p is not None and w else None


def grouped(rows, x_of, y_of, curve_of=lambda row: None):
    """{curve: [(x, mean, ci)]} over the rows where y exists, x ascending."""
    groups = {}
    for row in rows:
        y = y_of(row)
        if y is None:
            continue
        groups.setdefault(curve_of(row), {}).setdefault(x_of(row), []).append(y)
    return {curve: [(x,) + mean_ci(ys) for x, ys in sorted(points.items())]
            for curve, points in sorted(groups.items(), key=lambda item: str(item[0]))}


def draw(ax, points, label, **style):
    xs = [p[0] for p in points]
    ax.errorbar(xs, [p[1] for p in points], yerr=[p[2] for p in points], label=label,
                marker="o", capsize=3, **style)


def save(fig, folder, name):
    fig.tight_layout()
    # No dates or versions in the files: the same runs give the same bytes.
    return campaign_figures.save(fig, folder, name)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    folder = sys.argv[1]
    try:
        with open(os.path.join(folder, "runs.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
    except OSError as error:
        print(f"plot-campaign: cannot read runs.csv: {error}", file=sys.stderr)
        return 1
    matplotlib.rcParams["svg.hashsalt"] = "ordavex"
    reference = bool(rows) and "scored_from" in rows[0]
    if reference:
        try:
            summary, runs, setting = campaign_figures.read(folder)
        except OSError as error:
            print(f"plot-campaign: cannot read {error.filename}: {error.strerror}",
                  file=sys.stderr)
            return 1
    try:
        if reference:
            written = campaign_figures.figures(folder, summary, runs, setting)
        else:
            written = plot(rows, folder)
    except OSError as error:
        print(f"plot-campaign: cannot write {error.filename}: {error.strerror}", file=sys.stderr)
        return 1
    print("plots: " + ", ".join(written))
    return 0


def plot(rows, folder):
    """The landmark campaign's plots from its runs.csv."""
    written = []
    # Generated scenarios vary the outlier rate; scenario files have theirs, and vary the bounds.
    over_files = bool(rows) and "bound_scale" in rows[0]
    x_column, x_label = (("bound_scale", "scale of the error bounds") if over_files
                         else ("outlier_rate", "outlier rate"))

    fig, ax = plt.subplots(figsize=(6.4, 4.2))
    curves = grouped(rows, lambda r: float(r[x_column]),
                     lambda r: ratio(r, "contained", "estimated"), lambda r: int(r["q"]))
    for q, points in curves.items():
        draw(ax, [(x, 100 * m, 100 * c) for x, m, c in points], f"q = {q}")
    ax.set_xlabel(x_label)
    ax.set_ylabel("truth inside the box (% of estimated steps)")
    ax.set_title("Containment against the " + x_label)
    ax.grid(True, alpha=0.3)
    if curves:
        ax.legend()
    written += save(fig, folder, "containment")

    fig, ax = plt.subplots(figsize=(6.4, 4.2))
    for column, label in (("mean_width_x", "x"), ("mean_width_y", "y")):
        points = grouped(rows, lambda r: int(r["m"]), lambda r, c=column: number(r[c]))
        for _, series in points.items():
            draw(ax, series, f"width of {label}")
    ax.set_xlabel("window length m")
    ax.set_ylabel("mean width")
    ax.set_title("Mean width of the set estimate against m")
    ax.grid(True, alpha=0.3)
    ax.legend()
    written += save(fig, folder, "width")

    fig, ax = plt.subplots(figsize=(6.4, 4.2))
    for column, label in (("mean_error_bound", "set estimate: guaranteed error bound"),
                          ("ekf_mean_error", "EKF: mean error"),
                          ("gated_ekf_mean_error", "gated EKF: mean error")):
        points = grouped(rows, lambda r: float(r[x_column]), lambda r, c=column: number(r[c]))
        for _, series in points.items():
            draw(ax, series, label)
    ax.set_xlabel(x_label)
    ax.set_ylabel("position error")
    ax.set_yscale("log")
    ax.set_title("Set estimate's error bound against both EKFs' errors")
    ax.grid(True, alpha=0.3, which="both")
    ax.legend()
    written += save(fig, folder, "errors")
    return written


if __name__ == "__main__":
    sys.exit(main())
