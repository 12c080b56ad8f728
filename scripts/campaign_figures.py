"""The figures of a campaign folder, from its summary.csv (so that every number drawn is one
that summary.csv holds) and, for the per-step bands, the traces of its runs.csv.

- ``estimators``: per parameter combination (one row of panels each, at most MAX_FACETS), every
  estimator's share of the scored steps with the true position inside its bound and its mean
  position error;
- ``by_<parameter>``: for each parameter that takes more than one value, the same two metrics
  and the set estimate's mean widths against it, one row of panels per combination of the other
  varying parameters;
- ``steps``: per combination, the position error against time of every estimator, and the set
  estimate's error bound: the median over the seeds with the band from the 25th to the 75th
  percentile, over kTraceBins equal stretches of the scored steps.

Every figure has units on its axes, a legend and a caption line naming n (runs and steps), the
parameters that are fixed and what the error bars are: 95 % intervals, Wilson's for a share,
Student's t for a mean. Written as PNG and SVG without dates, so the same folder gives the same
files.
"""
import csv
import math
import os

import matplotlib.pyplot as plt
from matplotlib import ticker

PARAMETERS = ["shape", "steps", "outlier_rate", "burst_length", "noise", "m", "q",
              "bisection_limit"]
AXIS = {"shape": "track shape", "steps": "steps of a run", "outlier_rate":
        "outlier rate (share of bearings)", "burst_length": "outlier burst length (steps)",
        "noise": "noise half-width (share of the error bounds)", "m": "window length m (steps)",
        "q": "tolerated outliers q per window", "bisection_limit": "bisections per step"}
# Estimator, its columns' prefix in summary.csv for the inside share and the error, colour.
ESTIMATORS = [
    ("set estimate", "inside_share", "centre_error_mean", "tab:blue"),
    ("EKF", "ekf_inside_3sigma", "ekf_mean_error", "tab:orange"),
    ("gated EKF", "gated_ekf_inside_3sigma", "gated_ekf_mean_error", "tab:green"),
    ("Huber EKF", "huber_ekf_inside_3sigma", "huber_ekf_mean_error", "tab:red"),
    ("particle filter", "pf_inside_3sigma", "pf_mean_error", "tab:purple"),
]
TRACES = [("set estimate", "trace_centre_error", "tab:blue"),
          ("EKF", "trace_ekf_error", "tab:orange"),
          ("gated EKF", "trace_gated_ekf_error", "tab:green"),
          ("Huber EKF", "trace_huber_ekf_error", "tab:red"),
          ("particle filter", "trace_pf_error", "tab:purple")]
BARS = "error bars: 95 % intervals (Wilson for shares, Student's t for means) over the runs"
MAX_FACETS = 6
DT = 0.1  # the generator's time step, which campaigns keep


def number(cell):
    try:
        value = float(cell)
    except (TypeError, ValueError):
        return None
    return value if math.isfinite(value) else None


def ordered(values):
    """Parameter values in numeric order when they are numbers, else as given."""
    unique = list(dict.fromkeys(values))
    if all(number(v) is not None for v in unique):
        return sorted(unique, key=float)
    return unique


def varying(rows):
    return [p for p in PARAMETERS if len({row[p] for row in rows}) > 1]


def fixed_text(rows, skip):
    parts = [f"{p} {rows[0][p]}" for p in PARAMETERS if p not in skip and rows]
    return ", ".join(parts)


def runs_and_steps(rows):
    runs = sum(int(row["runs"]) for row in rows)
    steps = sum((number(row["scored_steps_mean"]) or 0.0) * int(row["scored_steps_n"])
                for row in rows)
    return runs, int(round(steps))


def share(row, metric):
    """(mean, lower error, upper error) in percent from the Wilson interval, or None."""
    mean, lo, hi = (number(row.get(metric + s)) for s in ("_mean", "_lo", "_hi"))
    if mean is None or lo is None or hi is None:
        return None
    return 100 * mean, 100 * (mean - lo), 100 * (hi - mean)


def mean(row, metric):
    """(mean, error, error) from Student's t, or None."""
    m = number(row.get(metric + "_mean"))
    if m is None:
        return None
    ci = number(row.get(metric + "_ci95")) or 0.0
    return m, ci, ci


def facet_title(row, names):
    return ", ".join(f"{n} {row[n]}" for n in names)


def caption(fig, rows, skip, setting, extra=""):
    runs, steps = runs_and_steps(rows)
    per = {int(row["runs"]) for row in rows}
    per_text = f"{min(per)}" if len(per) == 1 else f"{min(per)} to {max(per)}"
    lines = [f"n = {runs} runs ({steps} scored steps), {per_text} runs per point; "
             f"fixed: {fixed_text(rows, skip) or 'none'}", setting,
             BARS + (f"; {extra}" if extra else "")]
    fig.text(0.01, 0.005, "\n".join(lines), fontsize=7, va="bottom", ha="left")


def save(fig, folder, name):
    png = os.path.join(folder, name + ".png")
    svg = os.path.join(folder, name + ".svg")
    try:
        for path, options in ((png, {"dpi": 120, "metadata": {"Software": None}}),
                              (svg, {"metadata": {"Date": None, "Creator": None}})):
            try:
                fig.savefig(path, **options)
            except OSError as error:
                # A full disk shows at the close, where the error names no file.
                raise OSError(error.errno, error.strerror or str(error), path) from error
    finally:
        plt.close(fig)
    return [png, svg]


def log_axis(ax):
    """A log scale whose ticks at 1, 2 and 5 of each decade read as plain numbers."""
    ax.set_yscale("log")
    ax.yaxis.set_major_locator(ticker.LogLocator(subs=(1.0, 2.0, 5.0)))
    ax.yaxis.set_major_formatter(ticker.FuncFormatter(lambda v, _: f"{v:g}"))
    ax.yaxis.set_minor_formatter(ticker.NullFormatter())


def finish(fig, handles, texts, title):
    """The legend above the panels, the title above it."""
    height = fig.get_figheight()
    fig.suptitle(title, y=1 - 0.05 / height, va="top", fontsize=10)
    fig.legend(handles, texts, loc="upper center", bbox_to_anchor=(0.5, 1 - 0.3 / height),
               ncol=len(handles), fontsize=8)
    # Fixed margins in inches: the title and legend above, the caption's lines below.
    fig.tight_layout(rect=(0, 0.55 / height, 1, 1 - 0.7 / height))


def groups(rows, names):
    """The rows split by the values of the parameters `names`, in the rows' order, at most
    MAX_FACETS groups (the rest are left out and counted)."""
    keyed = {}
    for row in rows:
        keyed.setdefault(tuple(row[n] for n in names), []).append(row)
    items = list(keyed.values())
    return items[:MAX_FACETS], max(0, len(items) - MAX_FACETS)


def left_out_text(count):
    return f"{count} more combinations in summary.csv" if count else ""


def estimators_figure(rows, folder, setting):
    names = varying(rows)
    facets, left = groups(rows, names)
    fig, axes = plt.subplots(len(facets), 2, figsize=(9.0, 2.6 * len(facets) + 1.2),
                             squeeze=False)
    labels = [e[0] for e in ESTIMATORS]
    for (ax_in, ax_err), facet in zip(axes, facets):
        row = facet[0]
        for i, (label, inside, error, colour) in enumerate(ESTIMATORS):
            s = share(row, inside)
            if s:
                ax_in.bar(i, s[0], yerr=[[s[1]], [s[2]]], color=colour, capsize=3, label=label)
            m = mean(row, error)
            if m:
                ax_err.bar(i, m[0], yerr=[[m[1]], [m[2]]], color=colour, capsize=3, label=label)
        for ax in (ax_in, ax_err):
            ax.set_xticks(range(len(labels)), labels, rotation=20, fontsize=8)
            ax.grid(True, axis="y", alpha=0.3)
        ax_in.set_ylabel("truth inside the bound\n(% of scored steps)")
        ax_in.set_ylim(0, 105)
        ax_err.set_ylabel("mean position error (m)")
        log_axis(ax_err)
        title = facet_title(row, names)
        ax_in.set_title(title or "all runs", fontsize=9)
        ax_err.set_title(title or "all runs", fontsize=9)
    handles, texts = axes[0][0].get_legend_handles_labels()
    finish(fig, handles, texts, "Every estimator on the same steps")
    caption(fig, rows, names, setting, left_out_text(left))
    return save(fig, folder, "estimators")


def by_parameter_figure(rows, parameter, folder, setting):
    others = [p for p in varying(rows) if p != parameter]
    facets, left = groups(rows, others)
    fig, axes = plt.subplots(len(facets), 3, figsize=(12.0, 2.8 * len(facets) + 1.2),
                             squeeze=False)
    numeric = all(number(row[parameter]) is not None for row in rows)
    for (ax_in, ax_err, ax_w), facet in zip(axes, facets):
        xs_text = ordered([row[parameter] for row in facet])
        by_x = {row[parameter]: row for row in facet}
        xs = [float(x) for x in xs_text] if numeric else list(range(len(xs_text)))
        for label, inside, error, colour in ESTIMATORS:
            for ax, metric, of in ((ax_in, inside, share), (ax_err, error, mean)):
                points = [(x, of(by_x[t], metric)) for x, t in zip(xs, xs_text)]
                points = [(x, p) for x, p in points if p]
                if points:
                    ax.errorbar([x for x, _ in points], [p[0] for _, p in points],
                                yerr=[[p[1] for _, p in points], [p[2] for _, p in points]],
                                marker="o", capsize=3, color=colour, label=label)
        for column, label, style, marker in (("mean_width_x", "width of x", "-", "o"),
                                             ("mean_width_y", "width of y", "--", "s")):
            points = [(x, mean(by_x[t], column)) for x, t in zip(xs, xs_text)]
            points = [(x, p) for x, p in points if p]
            if points:
                ax_w.errorbar([x for x, _ in points], [p[0] for _, p in points],
                              yerr=[p[1] for _, p in points], marker=marker, capsize=3,
                              linestyle=style, color="tab:blue", label=label)
        title = facet_title(facet[0], others)
        for ax in (ax_in, ax_err, ax_w):
            ax.set_xlabel(AXIS[parameter])
            if not numeric:
                ax.set_xticks(xs, xs_text)
            elif len(xs) == 1:
                ax.set_xlim(xs[0] - 1, xs[0] + 1)
            ax.grid(True, alpha=0.3)
            ax.set_title(title or "all runs", fontsize=9)
        ax_in.set_ylabel("truth inside the bound\n(% of scored steps)")
        ax_in.set_ylim(-2, 102)
        ax_err.set_ylabel("mean position error (m)")
        log_axis(ax_err)
        ax_w.set_ylabel("set estimate's mean width (m)")
        ax_w.legend(fontsize=7)
    handles, texts = axes[0][0].get_legend_handles_labels()
    finish(fig, handles, texts, f"Against the {AXIS[parameter].split(' (')[0]}")
    caption(fig, rows, varying(rows), setting, left_out_text(left))
    return save(fig, folder, "by_" + parameter)


def trace_of(cell):
    return [number(v) for v in cell.split(";")] if cell else []


def quantile(values, q):
    values = sorted(values)
    if not values:
        return None
    position = q * (len(values) - 1)
    below = math.floor(position)
    above = min(below + 1, len(values) - 1)
    return values[below] + (values[above] - values[below]) * (position - below)


def steps_figure(runs, summary, folder, setting):
    names = varying(summary)
    by_combination = {}
    for run in runs:
        by_combination.setdefault(tuple(run[p] for p in PARAMETERS), []).append(run)
    facets, left = groups(summary, names)
    fig, axes = plt.subplots(len(facets), 2, figsize=(10.0, 2.8 * len(facets) + 1.2),
                             squeeze=False)
    for (ax_err, ax_bound), facet in zip(axes, facets):
        row = facet[0]
        members = by_combination.get(tuple(row[p] for p in PARAMETERS), [])
        for ax, series in ((ax_err, TRACES),
                           (ax_bound, [("set estimate's error bound", "trace_error_bound",
                                        "tab:blue")])):
            for label, column, colour in series:
                traces = [trace_of(run.get(column, "")) for run in members]
                bins = max((len(t) for t in traces), default=0)
                times, low, mid, high = [], [], [], []
                for b in range(bins):
                    values = [t[b] for t in traces if b < len(t) and t[b] is not None]
                    if not values:
                        continue
                    # The bin's middle step, from the runs' own scored stretch.
                    start = number(members[0]["scored_from"]) or 0.0
                    length = number(members[0]["scored_steps"]) or 0.0
                    times.append(DT * (start + (b + 0.5) * length / bins))
                    low.append(quantile(values, 0.25))
                    mid.append(quantile(values, 0.5))
                    high.append(quantile(values, 0.75))
                if times:
                    ax.fill_between(times, low, high, color=colour, alpha=0.2, linewidth=0)
                    ax.plot(times, mid, color=colour, label=label)
        title = facet_title(row, names)
        for ax in (ax_err, ax_bound):
            ax.set_xlabel("time (s)")
            log_axis(ax)
            ax.grid(True, alpha=0.3, which="both")
            ax.set_title(title or "all runs", fontsize=9)
        ax_err.set_ylabel("position error (m)")
        ax_bound.set_ylabel("error bound (m)")
        ax_bound.legend(fontsize=7)
    handles, texts = axes[0][0].get_legend_handles_labels()
    finish(fig, handles, texts, "Per step across the seeds")
    runs_n, steps_n = runs_and_steps(summary)
    fig.text(0.01, 0.005,
             f"n = {runs_n} runs ({steps_n} scored steps); fixed: "
             f"{fixed_text(summary, names) or 'none'}\n{setting}\nlines: median over the seeds, "
             "bands: 25th to 75th percentile, each over the means of equal stretches of the "
             "scored steps" + (f"; {left_out_text(left)}" if left else ""),
             fontsize=7, va="bottom", ha="left")
    return save(fig, folder, "steps")


def read_setting(folder):
    """The campaign's options that hold for every run, from its campaign.ini."""
    values = {}
    try:
        with open(os.path.join(folder, "campaign.ini")) as f:
            for line in f:
                if "=" in line and not line.startswith(";"):
                    key, value = line.rstrip("\n").split("=", 1)
                    values[key] = value
    except OSError:
        return "campaign.ini missing"
    start = values.get("filter-start", "truth")
    return (f"outlier model {values.get('outlier-model', 'uniform')}, noise model "
            f"{values.get('noise-model', 'uniform')}, filters started from the "
            f"{'prior box' if start == 'prior' else 'truth'}, "
            f"{values.get('particles', '-')} particles, {values.get('arithmetic', 'reference')} "
            "arithmetic")


def read(folder):
    """The campaign's summary.csv and runs.csv rows and its setting; OSError when a file cannot
    be read."""
    with open(os.path.join(folder, "summary.csv"), newline="") as f:
        summary = list(csv.DictReader(f))
    with open(os.path.join(folder, "runs.csv"), newline="") as f:
        runs = list(csv.DictReader(f))
    return summary, runs, read_setting(folder)


def figures(folder, summary, runs, setting):
    """Writes every figure of the campaign into `folder`; the files written. OSError (with the
    file's name) when one cannot be written."""
    if not summary:
        return []
    written = estimators_figure(summary, folder, setting)
    for parameter in varying(summary):
        written += by_parameter_figure(summary, parameter, folder, setting)
    written += steps_figure(runs, summary, folder, setting)
    return written
