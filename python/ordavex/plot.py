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
    "theta": ("theta_inf", "theta_sup", "theta (rad)"),
}

# The components a run of each model estimates.
_MODEL_COMPONENTS = {"reference": ("x", "y", "heading", "speed"), "landmarks": ("x", "y", "theta")}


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

    ``step`` is a :class:`ordavex.Step` or a :class:`ordavex.LandmarkStep` (which has no box
    given to the paving, and may have no known truth); ``landmark`` an optional (x, y) to mark
    too.
    """
    ax = _axes(ax)
    if getattr(step, "narrowed", None) is not None:
        _rectangle(ax, step.narrowed, fill=False, edgecolor="tab:blue", linestyle="--",
                   label="box given to the paving")
    for i, b in enumerate(step.kept):
        _rectangle(ax, b, facecolor="silver", edgecolor="grey", linewidth=0.8,
                   label="kept boxes" if i == 0 else None)
    if step.estimate is not None:
        _rectangle(ax, step.estimate, fill=False, edgecolor="black", linewidth=1.5,
                   label="estimate (hull)")
    if step.truth is not None:
        ax.plot(*step.truth[:2], marker="*", color="tab:red", markersize=12, linestyle="none",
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
    components: Optional[Sequence[str]] = None,
    axes: Optional[Sequence["Axes"]] = None,
    label: Optional[str] = None,
    color: str = "grey",
) -> Sequence["Axes"]:
    """The estimate's intervals against time (a band per component) with the truth (red).

    ``result`` is a :class:`ordavex.RunResult` of either model; ``components`` any of x, y,
    heading, speed (the reference model) or x, y, theta (the landmark model), by default all of
    the model's. Pass the axes of an earlier call to overlay a second run (another arithmetic,
    say). The landmark model's truth is drawn where it is known.
    """
    trace = result.trace
    model = getattr(result, "model", "reference")
    if components is None:
        components = _MODEL_COMPONENTS[model]
    if model == "landmarks":
        truth = {"x": trace["truth_x"], "y": trace["truth_y"], "theta": trace["truth_theta"]}
    else:
        steps = trace["k"]
        truth = {
            "x": trace["truth_x"],
            "y": trace["truth_y"],
            "heading": result.scenario.true_heading[steps],
            "speed": result.scenario.true_speed[steps],
        }
    unknown = [c for c in components if c not in truth]
    if unknown:
        raise ValueError(f"a run of the {model} model has no component {unknown[0]!r}; "
                         f"it has {', '.join(truth)}")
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


def landmark_scene(
    result: Any,
    step: Optional[Any] = None,
    ax: Optional["Axes"] = None,
) -> "Axes":
    """A landmark run in the plane (x, y in metres): the estimate of every step as a grey
    outline, the truth's path (dark grey), the landmarks (black triangles with their ids) and,
    for ``step`` (a :class:`ordavex.LandmarkStep`), its paving (the kept boxes, the estimate,
    the true position) and its window's measurements as lines from their landmarks to the
    estimate's centre, green when accepted and red when rejected, as the runner's scene shows
    them.

    ``result`` is a :class:`ordavex.RunResult` of the landmark model.
    """
    from matplotlib.patches import Rectangle

    if getattr(result, "model", None) != "landmarks":
        raise ValueError("landmark_scene() draws a run of the landmark model")
    ax = _axes(ax, figsize=(7, 6))
    trace = result.trace
    shown = ~np.isnan(trace["x_inf"])
    for i, row in enumerate(trace[shown]):
        ax.add_patch(Rectangle((row["x_inf"], row["y_inf"]), row["x_sup"] - row["x_inf"],
                               row["y_sup"] - row["y_inf"], fill=False, edgecolor="grey",
                               linewidth=0.4, alpha=0.6,
                               label="estimate of each step" if i == 0 else None))
    truth = result.scenario.truth
    if len(truth):
        ax.plot(truth["x"], truth["y"], color="dimgrey", linewidth=1.0, label="truth")
    marks = result.scenario.landmarks
    ax.plot(marks["x"], marks["y"], marker="^", color="black", markersize=8, linestyle="none",
            label="landmarks")
    for mark in marks:
        ax.annotate(str(mark["id"]), (mark["x"], mark["y"]), textcoords="offset points",
                    xytext=(4, 4), fontsize="x-small")
    if step is not None:
        where = {int(mark["id"]): (mark["x"], mark["y"]) for mark in marks}
        seen = set()
        if step.estimate is not None:
            cx, cy = step.estimate[0].center(), step.estimate[1].center()
            for w in step.window:
                lx, ly = where[int(w["landmark"])]
                kind = "rejected" if w["rejected"] else "accepted"
                ax.plot([lx, cx], [ly, cy], color="tab:red" if w["rejected"] else "tab:green",
                        linewidth=0.8, label=f"{kind} measurement" if kind not in seen else None)
                seen.add(kind)
        for i, b in enumerate(step.kept):
            _rectangle(ax, b, facecolor="silver", edgecolor="grey", linewidth=0.6,
                       label="kept boxes" if i == 0 else None)
        if step.estimate is not None:
            _rectangle(ax, step.estimate, fill=False, edgecolor="black", linewidth=1.5,
                       label=f"estimate at step {step.k}")
        if step.truth is not None:
            ax.plot(*step.truth[:2], marker="*", color="tab:red", markersize=12,
                    linestyle="none", label="true position")
    ax.set_xlabel("x (m)")
    ax.set_ylabel("y (m)")
    ax.set_aspect("equal", adjustable="datalim")
    ax.autoscale_view()
    ax.legend(loc="best", fontsize="small")
    return ax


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
