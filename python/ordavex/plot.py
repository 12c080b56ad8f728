"""Figures of runs, steps and campaigns with matplotlib.

Each function draws into the given axes (or a new figure's) and returns the axes, so that a
notebook can combine them; axes carry units and legends.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Any, Optional, Sequence

import numpy as np

if TYPE_CHECKING:  # pragma: no cover
    from matplotlib.axes import Axes

_COMPONENTS = {
    "x": ("x_inf", "x_sup", "x (m)"),
    "y": ("y_inf", "y_sup", "y (m)"),
    "heading": ("heading_inf", "heading_sup", "heading (rad)"),
    "speed": ("speed_inf", "speed_sup", "speed (m/s)"),
}


def _axes(ax: Optional["Axes"], **figure: Any) -> "Axes":
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt

    return plt.figure(**figure).add_subplot()


def _rectangle(ax: "Axes", b: Any, **style: Any) -> None:
    from matplotlib.patches import Rectangle

    x, y = b[0], b[1]
    ax.add_patch(Rectangle((x.inf, y.inf), x.sup - x.inf, y.sup - y.inf, **style))


def paving(step: Any, ax: Optional["Axes"] = None, landmark: Optional[Sequence[float]] = None) -> "Axes":
    """The boxes a step's paving kept (grey), their hull (the estimate, black outline), the
    box given to the paving (dashed) and the true position, in the plane (x, y in metres).

    ``step`` is a :class:`ordavex.Step`; ``landmark`` an optional (x, y) to mark too.
    """
    ax = _axes(ax)
    if step.narrowed is not None:
        _rectangle(ax, step.narrowed, fill=False, edgecolor="tab:blue", linestyle="--",
                   label="box given to the paving")
    for i, b in enumerate(step.kept):
        _rectangle(ax, b, facecolor="silver", edgecolor="grey", linewidth=0.8,
                   label="kept boxes" if i == 0 else None)
    if step.estimate is not None:
        _rectangle(ax, step.estimate, fill=False, edgecolor="black", linewidth=1.5,
                   label="estimate (hull)")
    ax.plot(*step.truth, marker="*", color="tab:red", markersize=12, linestyle="none",
            label="true position")
    if landmark is not None:
        ax.plot(*landmark, marker="^", color="tab:green", markersize=10, linestyle="none",
                label="landmark")
    ax.set_xlabel("x (m)")
    ax.set_ylabel("y (m)")
    ax.set_title(f"Step {step.k} (t = {step.t:.1f} s): {len(step.kept)} kept boxes")
    ax.set_aspect("equal", adjustable="datalim")
    ax.autoscale_view()
    ax.legend(loc="best", fontsize="small")
    return ax


def intervals(
    result: Any,
    components: Sequence[str] = ("x", "y", "heading", "speed"),
    axes: Optional[Sequence["Axes"]] = None,
    label: Optional[str] = None,
    color: str = "grey",
) -> Sequence["Axes"]:
    """The estimate's intervals against time (a band per component) with the truth (red).

    ``result`` is a :class:`ordavex.RunResult`; ``components`` any of x, y, heading, speed.
    Pass the axes of an earlier call to overlay a second run (another arithmetic, say).
    """
    trace = result.trace
    scenario = result.scenario
    steps = trace["k"]
    truth = {
        "x": trace["truth_x"],
        "y": trace["truth_y"],
        "heading": scenario.true_heading[steps],
        "speed": scenario.true_speed[steps],
    }
    if axes is None:
        import matplotlib.pyplot as plt

        fig, made = plt.subplots(len(components), 1, sharex=True,
                                 figsize=(8, 2.2 * len(components)), squeeze=False)
        axes = list(made[:, 0])
        fresh = True
    else:
        fresh = False
    name = label or f"estimate ({result.arithmetic})"
    for ax, component in zip(axes, components):
        lo, hi, unit = _COMPONENTS[component]
        ax.fill_between(trace["t"], trace[lo], trace[hi], color=color, alpha=0.5, step="mid",
                        label=name, linewidth=0)
        if fresh:
            ax.plot(trace["t"], truth[component], color="tab:red", linewidth=0.8, label="truth")
        ax.set_ylabel(unit)
        ax.legend(loc="upper right", fontsize="small")
    axes[-1].set_xlabel("time (s)")
    return axes


def widths(result: Any, ax: Optional["Axes"] = None, label: Optional[str] = None) -> "Axes":
    """The widths of the x and y intervals against time (m)."""
    ax = _axes(ax)
    trace = result.trace
    suffix = f" ({label})" if label else ""
    ax.plot(trace["t"], trace["x_sup"] - trace["x_inf"], label="width of x" + suffix)
    ax.plot(trace["t"], trace["y_sup"] - trace["y_inf"], label="width of y" + suffix)
    ax.set_xlabel("time (s)")
    ax.set_ylabel("width (m)")
    ax.legend(loc="best", fontsize="small")
    return ax


def campaign_summary(
    result: Any,
    metric: str = "containment",
    x: str = "outlier_rate",
    curves: str = "q",
    ax: Optional["Axes"] = None,
) -> "Axes":
    """A metric of a campaign's summary against one parameter, one curve per value of another,
    with the 95 % confidence intervals as error bars (Wilson's for a share, Student's t for a
    mean).

    ``result`` is a :class:`ordavex.CampaignResult`; ``metric`` a metric of summary.csv
    (containment, mean_width_x, mean_error_bound, ...), ``x`` and ``curves`` parameter columns.
    Combinations that share x and curve but differ elsewhere are drawn as separate points.
    """
    ax = _axes(ax)
    summary = result.summary
    mean = summary[metric + "_mean"]
    if metric + "_lo" in summary:
        # A share: its Wilson interval, which need not be symmetric.
        lower = np.nan_to_num(mean - summary[metric + "_lo"], nan=0.0)
        upper = np.nan_to_num(summary[metric + "_hi"] - mean, nan=0.0)
        ci = np.vstack([lower, upper])
    else:
        ci = np.nan_to_num(summary[metric + "_ci95"], nan=0.0)
    xs = summary[x]
    groups = summary[curves]
    for value in sorted(set(groups.tolist())):
        rows = np.flatnonzero(groups == value)
        rows = rows[np.argsort(xs[rows], kind="stable")]
        ax.errorbar(xs[rows], mean[rows], yerr=ci[..., rows], marker="o", capsize=3,
                    label=f"{curves} = {value}")
    units = {"outlier_rate": "outlier rate (share of bearings)", "m": "window length m",
             "q": "tolerated outliers q", "noise": "noise (share of the error bounds)",
             "steps": "steps", "burst_length": "burst length (steps)",
             "bisection_limit": "bisections per step"}
    ax.set_xlabel(units.get(x, x))
    metric_units = {"containment": "containment (share of estimated steps)",
                    "mean_width_x": "mean width of x (m)", "mean_width_y": "mean width of y (m)",
                    "mean_error_bound": "error bound (m)", "ekf_mean_error": "EKF mean error (m)"}
    ax.set_ylabel(metric_units.get(metric, metric))
    ax.set_title(f"{metric}: mean and 95 % interval over the seeds", fontsize="medium")
    ax.legend(loc="best", fontsize="small")
    return ax
