#!/usr/bin/env python3
"""The errors of an MRCLAM dataset's sensors and odometry against its ground truth.

Usage: mrclam-study.py DIR [--figures OUT] [--robots 1,2,...]

DIR is the dataset's folder (Barcodes.dat, Landmark_Groundtruth.dat, RobotN_*.dat). Prints, per
robot and pooled: the files' clocks and gaps, the measurement counts, the range and bearing
residuals (quantiles, skew, growth with range), the gross outliers (barcodes read as another
subject's: which, how often, how many readings in a row), the lag between commands and motion,
the odometry errors (instantaneous and integrated over 0.1 s to 30 s, with c + d T envelopes) and
the offset of the measurement clock. With --figures, writes PNG figures into OUT (made if
missing). Needs Debian's python3 with numpy and matplotlib (/usr/bin/python3).

Data credit: UTIAS Multi-Robot Cooperative Localization and Mapping dataset, Leung, Barfoot and
Liu, The International Journal of Robotics Research 30(8), 2011.
"""
import argparse
import math
import os
import sys

import numpy as np

# The shared module beside this script, without leaving compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mrclam_analysis as ma  # noqa: E402

PERCENT = ["50%", "90%", "99%", "99.9%", "max"]


def section(title):
    print()
    print("## " + title)
    print()


def clocks_and_gaps(data, readings):
    section("Clocks (s after the dataset's first record, %.3f)" % data.origin)
    rows = []
    for n, robot in data.robots.items():
        o, g, m = robot.odometry[:, 0], robot.truth[:, 0], robot.measurements[:, 0]
        rows.append([n, o[0], o[-1], g[0], g[-1], m[0], m[-1], o[-1] - g[-1]])
    print(ma.format_table(["robot", "odometry from", "to", "truth from", "to", "measurements from",
                           "to", "odometry after truth"], rows))

    section("Gaps")
    rows = []
    for n, robot in data.robots.items():
        o = robot.odometry[:, 0]
        d = np.diff(o)
        long_gaps = ma.gaps(o, 0.2)
        rows.append([n, len(o), len(o) / (o[-1] - o[0]), float(np.median(d)), int(np.sum(d == 0)),
                     len(ma.gaps(o, 0.05)), len(long_gaps), len(ma.gaps(o, 0.5)),
                     float(np.max(d)), sum(g for _, g in long_gaps)])
    print("Odometry:")
    print(ma.format_table(["robot", "records", "Hz", "median dt", "repeated t", "> 0.05 s",
                           "> 0.2 s", "> 0.5 s", "longest", "time in > 0.2 s"], rows))
    rows = []
    for n, robot in data.robots.items():
        g = robot.truth[:, 0]
        d = np.diff(g)
        unknown = ma.gaps(g, ma.TRUTH_GAP)
        rows.append([n, len(g), len(g) / (g[-1] - g[0]), float(np.median(d)),
                     len(ma.gaps(g, 0.1)), len(unknown), float(np.max(d)),
                     sum(x for _, x in unknown),
                     ", ".join("%.1f" % s for s, _ in unknown) or "-"])
    print()
    print("Ground truth (the truth is unknown inside gaps > %g s):" % ma.TRUTH_GAP)
    print(ma.format_table(["robot", "records", "Hz", "median dt", "> 0.1 s", "> 0.5 s", "longest",
                           "time unknown", "unknown at"], rows))
    rows = [[n] + list(ma.truth_spikes(robot)) for n, robot in data.robots.items()]
    print()
    print("Ground truth glitches (records off the running median of 7 records):")
    print(ma.format_table(["robot", "heading > 0.02 rad", "largest (rad)", "position > 5 mm",
                           "largest (m)"], rows))
    rows = []
    for n, robot in data.robots.items():
        r = readings[n]
        spans = np.diff(np.concatenate([[robot.odometry[0, 0]], r.t, [robot.odometry[-1, 0]]]))
        long_ones = ma.gaps(r.t, 10.0)
        rows.append([n, float(np.max(spans)), len(long_ones), sum(g for _, g in long_ones),
                     float(np.median(np.diff(np.unique(r.t))))])
    print()
    print("Landmark readings:")
    print(ma.format_table(["robot", "longest without", "gaps > 10 s", "time in them",
                           "median between steps"], rows))


def counts(data, readings):
    section("Measurements")
    rows = []
    for n, robot in data.robots.items():
        r = readings[n]
        rows.append([n, len(robot.measurements), r.counts["landmark"], r.counts["robot"],
                     r.counts["unknown"], r.before_first_command, int(np.sum(~r.known)),
                     int(np.sum(r.gross)), r.steps, len(r.t) / r.steps])
    print(ma.format_table(["robot", "records", "landmark", "robot", "unknown barcode",
                           "landmark before 1st command", "landmark without truth", "gross",
                           "steps", "readings/step"], rows))


def residuals(data, readings):
    section("Residuals of the ordinary readings (er = true - measured range, eb likewise)")
    rows_r, rows_s, rows_b = [], [], []
    pooled_er, pooled_eb, pooled_r = [], [], []
    for n in list(data.robots) + ["all"]:
        if n == "all":
            er, eb = np.concatenate(pooled_er), np.concatenate(pooled_eb)
        else:
            r = readings[n]
            er, eb = r.er[r.ordinary], r.eb[r.ordinary]
            pooled_er.append(er)
            pooled_eb.append(eb)
            pooled_r.append(r.range[r.ordinary])
        rows_r.append([n, len(er)] + ma.quantiles(np.abs(er)))
        rows_s.append([n] + [float(np.quantile(er, p)) for p in (0.0, 0.001, 0.01, 0.5, 0.99,
                                                                  0.999, 1.0)]
                      + [float(np.mean(er)), float(np.std(er)), ma.skewness(er)])
        rows_b.append([n] + ma.quantiles(np.abs(eb)) + [float(np.mean(eb)), float(np.std(eb))])
    print("|er| (m):")
    print(ma.format_table(["robot", "readings"] + PERCENT, rows_r))
    print()
    print("er signed (m): positive = the camera read short")
    print(ma.format_table(["robot", "min", "0.1%", "1%", "50%", "99%", "99.9%", "max", "mean",
                           "std", "skew"], rows_s))
    print()
    print("|eb| (rad):")
    print(ma.format_table(["robot"] + PERCENT + ["mean eb", "std eb"], rows_b))

    r_all, er_all, eb_all = np.concatenate(pooled_r), np.concatenate(pooled_er), \
        np.concatenate(pooled_eb)
    section("Growth with range (all robots, ordinary readings)")
    rows = []
    for lo in np.arange(0.0, 9.0, 1.0):
        s = (r_all >= lo) & (r_all < lo + 1)
        if np.sum(s) < 5:
            continue
        rows.append(["%g-%g" % (lo, lo + 1), int(np.sum(s))]
                    + [float(np.quantile(er_all[s], p)) for p in (0.001, 0.01, 0.5, 0.99, 0.999)]
                    + [float(np.std(er_all[s])), float(np.quantile(np.abs(eb_all[s]), 0.99)),
                       float(np.max(np.abs(eb_all[s])))])
    print(ma.format_table(["range (m)", "readings", "er 0.1%", "er 1%", "er 50%", "er 99%",
                           "er 99.9%", "er std", "|eb| 99%", "|eb| max"], rows))
    mean_fit = np.polyfit(r_all, er_all, 1)
    abs_fit = np.polyfit(r_all, np.abs(er_all - np.polyval(mean_fit, r_all)), 1)
    print()
    print("Least squares: er = %.4f + %.4f r (mean), |er - mean| = %.4f + %.4f r (spread)"
          % (mean_fit[1], mean_fit[0], abs_fit[1], abs_fit[0]))
    for level in (0.99, 0.999):
        bins = ma.range_bin_quantiles(r_all, er_all, level)
        centres = [b[0] for b in bins]
        weights = [b[1] for b in bins]
        a1, b1 = ma.upper_envelope(centres, [b[2] for b in bins], weights)
        a2, b2 = ma.upper_envelope(centres, [b[3] for b in bins], weights)
        print("Envelope of the %g%% quantiles in bins of 0.5 m (>= 100 readings): "
              "-(%.4f + %.4f r) <= er <= %.4f + %.4f r" % (100 * level, a1, b1, a2, b2))
    return r_all, er_all, eb_all


def gross(data, readings):
    section("Gross outliers (|eb| > %g rad or |er| > %g + %g r)"
            % (ma.GROSS_BEARING, ma.GROSS_RANGE_CONSTANT, ma.GROSS_RANGE_SLOPE))
    rows, run_rows, unknown_rows = [], [], []
    for n, robot in data.robots.items():
        items, runs = ma.gross_outliers(data, robot, readings[n])
        for t, reported, likely, er, eb in items:
            rows.append([n, t, "%d (%d)" % (reported, data.subject_barcode[reported]),
                         "-" if likely is None else "%d (%d)" % (likely,
                                                                 data.subject_barcode[likely]),
                         er, eb])
        for barcode, reported, start, end, length in runs:
            run_rows.append([n, "%d (%d)" % (reported, barcode), start, length, end - start])
        for t, barcode, likely in ma.unknown_barcodes(data, robot):
            unknown_rows.append([n, t, barcode, "-" if likely is None else
                                 "%d (%d)" % (likely, data.subject_barcode[likely])])
    print("Each gross reading; subjects as 'subject (barcode)', 'likely' is the subject whose "
          "position explains the reading:")
    print(ma.format_table(["robot", "t", "reported", "likely", "er", "eb"], rows) if rows
          else "(none)")
    print()
    print("Runs (consecutive gross readings of one barcode, <= %g s apart):" % ma.RUN_JOIN)
    print(ma.format_table(["robot", "barcode read", "from t", "readings", "lasting"], run_rows)
          if run_rows else "(none)")
    print()
    print("Readings of barcodes the dataset does not list:")
    print(ma.format_table(["robot", "t", "barcode", "likely"], unknown_rows) if unknown_rows
          else "(none)")


def lag(data):
    section("Lag between commands and motion (RMS of the integrated error over %g s windows)"
            % ma.LAG_WINDOW)
    robots = list(data.robots.values())
    pooled_w, own_w = ma.pooled_lag(robots, 2)
    pooled_v, own_v = ma.pooled_lag(robots, 1)
    rows = []
    curves = {}
    for robot in robots:
        cw = ma.lag_curve(robot, 2)
        cv = ma.lag_curve(robot, 1)
        curves[robot.number] = (cw, cv)
        i = int(np.argmin(cw))
        rows.append([robot.number, own_w[robot.number], cw[0], cw[i], own_v[robot.number],
                     cv[0], float(np.min(cv))])
    print(ma.format_table(["robot", "lag (omega)", "rms at 0 (rad)", "rms at lag",
                           "lag (v)", "rms at 0 (m)", "rms at lag"], rows))
    print()
    print("Pooled: lag %.2f s for the turn rate, %.2f s for the speed (the speed is nearly "
          "constant, so its lag is poorly determined)" % (pooled_w, pooled_v))
    return pooled_w, curves


def odometry(data, lag_value):
    section("Instantaneous odometry errors at lag %.2f s: |mean of (true - commanded)| over "
            "intervals of h" % lag_value)
    robots = list(data.robots.values())
    for column, name, unit in ((2, "omega", "rad/s"), (1, "v", "m/s")):
        rows = []
        for h in ma.INSTANT_LENGTHS:
            pooled = []
            for robot in robots:
                e = ma.odometry_errors(robot, h, lag_value, column) / h
                pooled.append(e)
                rows.append(["%g" % h, robot.number, len(e)] + ma.quantiles(e))
            e = np.concatenate(pooled)
            rows.append(["%g" % h, "all", len(e)] + ma.quantiles(e))
        print("%s (%s):" % (name, unit))
        print(ma.format_table(["h (s)", "robot", "windows"] + PERCENT, rows))
        print()

    section("Systematic odometry errors at lag %.2f s, over 30 s windows" % lag_value)
    rows = []
    for robot in robots:
        s = robot.window_starts(30.0)
        true_distance = robot.truth_forward(s, s + 30.0)
        commanded = robot.commanded(s, s + 30.0, lag_value, 1)
        heading = robot.truth_heading_change(s, s + 30.0) - robot.commanded(s, s + 30.0,
                                                                            lag_value, 2)
        ok = np.isfinite(true_distance) & (commanded > 0.5)
        ratio = true_distance[ok] / commanded[ok]
        rows.append([robot.number, float(np.median(ratio)), float(np.quantile(ratio, 0.05)),
                     float(np.quantile(ratio, 0.95)), float(np.mean(heading[ok])) / 30.0])
    print(ma.format_table(["robot", "distance true/commanded 50%", "5%", "95%",
                           "mean heading error (rad/s)"], rows))

    section("Integrated odometry errors at lag %.2f s: |integral of (true - commanded)| over "
            "[s, s + T]" % lag_value)
    integrated = {}
    for column, name, unit in ((2, "omega", "rad"), (1, "v", "m")):
        rows = []
        table = []
        for length in ma.INTEGRATION_LENGTHS:
            per_robot = [ma.odometry_errors(robot, length, lag_value, column) for robot in robots]
            e = np.concatenate(per_robot)
            q = ma.quantiles(e)
            table.append((length, q))
            rows.append(["%g" % length, len(e)] + q + [q[3] / length]
                        + [float(np.quantile(x, 0.999)) if len(x) else math.nan
                           for x in per_robot])
        integrated[column] = table
        print("%s (%s), all robots, and the 99.9%% quantile of each:" % (name, unit))
        print(ma.format_table(["T (s)", "windows"] + PERCENT + ["99.9%/T"]
                              + ["r%d 99.9%%" % r.number for r in robots], rows))
        lengths = [t for t, _ in table]
        for label, k in (("99.9%", 3), ("max", 4)):
            c, d = ma.upper_envelope(lengths, [q[k] for _, q in table])
            print("  envelope of the %s points: c = %.4f %s, d = %.4f %s/s" % (label, c, unit, d,
                                                                              unit))
        print()
    return integrated


def clock(data, readings):
    section("Measurement clock against the truth (bearing residual RMS, truth read at t + offset)")
    rows = []
    for n in data.robots:
        offset, rms, rms0 = ma.clock_offset(readings[n])
        rows.append([n, offset, rms0, rms])
    print(ma.format_table(["robot", "best offset (s)", "rms eb at 0", "rms eb at offset"], rows))


def figures(out, data, readings, r_all, er_all, eb_all, curves, integrated, lag_value):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    os.makedirs(out, exist_ok=True)
    credit = ("Data: UTIAS MRCLAM Dataset 6 (Leung, Barfoot and Liu, IJRR 30(8), 2011)")
    written = []

    def save(fig, name):
        fig.text(0.99, 0.005, credit, ha="right", va="bottom", fontsize=6, color="0.4")
        path = os.path.join(out, name)
        fig.savefig(path, dpi=130)
        plt.close(fig)
        written.append(path)

    fig, ax = plt.subplots(1, 2, figsize=(11, 4.2))
    ax[0].plot(r_all, er_all, ".", ms=2, alpha=0.4, color="C0", label="ordinary readings")
    rr = np.linspace(0, 9, 50)
    bins = ma.range_bin_quantiles(r_all, er_all, 0.999)
    ax[0].plot([b[0] for b in bins], [b[3] for b in bins], "^", color="C3", label="bin 99.9 %")
    ax[0].plot([b[0] for b in bins], [-b[2] for b in bins], "v", color="C3")
    a2, b2 = ma.upper_envelope([b[0] for b in bins], [b[3] for b in bins], [b[1] for b in bins])
    a1, b1 = ma.upper_envelope([b[0] for b in bins], [b[2] for b in bins], [b[1] for b in bins])
    ax[0].plot(rr, a2 + b2 * rr, "-", color="C3", lw=1, label="envelope of the 99.9 % points")
    ax[0].plot(rr, -(a1 + b1 * rr), "-", color="C3", lw=1)
    ax[0].axhline(0, color="0.6", lw=0.5)
    ax[0].set_xlabel("measured range (m)")
    ax[0].set_ylabel("true - measured range (m)")
    ax[0].set_title("Range residual against range")
    ax[0].legend(fontsize=7)
    ax[1].plot(r_all, eb_all, ".", ms=2, alpha=0.4, color="C1")
    ax[1].set_xlabel("measured range (m)")
    ax[1].set_ylabel("true - measured bearing (rad)")
    ax[1].set_title("Bearing residual against range")
    fig.tight_layout()
    save(fig, "residuals.png")

    fig, ax = plt.subplots(1, 2, figsize=(11, 4))
    ax[0].hist(er_all, bins=120, color="C0")
    ax[0].set_xlabel("true - measured range (m)")
    ax[0].set_title("Range residual (skew %.2f)" % ma.skewness(er_all))
    ax[1].hist(eb_all, bins=120, color="C1")
    ax[1].set_xlabel("true - measured bearing (rad)")
    ax[1].set_title("Bearing residual")
    fig.tight_layout()
    save(fig, "histograms.png")

    fig, ax = plt.subplots(1, 2, figsize=(11, 4))
    for n, (cw, cv) in curves.items():
        ax[0].plot(ma.LAGS, cw, label="robot %d" % n)
        ax[1].plot(ma.LAGS, cv, label="robot %d" % n)
    for a, unit in ((ax[0], "rad"), (ax[1], "m")):
        a.axvline(lag_value, color="0.5", ls="--", lw=0.8)
        a.set_xlabel("lag (s)")
        a.set_ylabel("RMS integrated error over %g s (%s)" % (ma.LAG_WINDOW, unit))
        a.legend(fontsize=7)
    ax[0].set_title("Turn rate")
    ax[1].set_title("Speed")
    fig.tight_layout()
    save(fig, "lag.png")

    fig, ax = plt.subplots(1, 2, figsize=(11, 4))
    for a, column, unit, title in ((ax[0], 2, "rad", "Heading"), (ax[1], 1, "m", "Distance")):
        table = integrated[column]
        lengths = np.array([t for t, _ in table])
        for k, label in ((1, "90 %"), (2, "99 %"), (3, "99.9 %"), (4, "max")):
            a.plot(lengths, [q[k] for _, q in table], "o-", ms=3, label=label)
        c, d = ma.upper_envelope(lengths, [q[3] for _, q in table])
        tt = np.linspace(0, 30, 100)
        a.plot(tt, c + d * tt, "k--", lw=0.8, label="c + d T over 99.9 %%: %.3g + %.3g T" % (c, d))
        a.set_xlabel("interval T (s)")
        a.set_ylabel("|integrated error| (%s)" % unit)
        a.set_title("%s error integrated over T (lag %.2f s)" % (title, lag_value))
        a.legend(fontsize=7)
    fig.tight_layout()
    save(fig, "integrated-odometry.png")

    fig, ax = plt.subplots(figsize=(11, 3.6))
    for i, (n, robot) in enumerate(data.robots.items()):
        for j, (times, gap, color, label) in enumerate((
                (robot.odometry[:, 0], 0.2, "C0", "odometry"),
                (robot.truth[:, 0], ma.TRUTH_GAP, "C2", "truth"))):
            y = i + 0.25 * j
            ax.plot([times[0], times[-1]], [y, y], color=color, lw=3,
                    label=label if i == 0 else None)
            starts = [s for s, _ in ma.gaps(times, gap)]
            ax.plot(starts, [y] * len(starts), "|", color="C3", ms=9,
                    label="gap" if i == 0 and j == 0 else None)
        r = readings[n]
        ax.plot(r.t, np.full(len(r.t), i + 0.5), "|", ms=4, color="0.3",
                label="landmark readings" if i == 0 else None)
    ax.set_yticks(range(len(data.robots)))
    ax.set_yticklabels(["robot %d" % n for n in data.robots])
    ax.set_xlabel("time (s)")
    ax.set_title("Coverage: odometry gaps > 0.2 s, truth gaps > %g s" % ma.TRUTH_GAP)
    ax.legend(fontsize=7, loc="upper center", bbox_to_anchor=(0.5, -0.18), ncol=4)
    fig.tight_layout()
    save(fig, "coverage.png")
    return written


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ma.add_dataset_arguments(parser)
    parser.add_argument("--figures", metavar="OUT", help="write PNG figures into OUT")
    args = parser.parse_args()
    # Each table shows as soon as it is ready, also through a pipe: that is the progress.
    sys.stdout.reconfigure(line_buffering=True)
    data = ma.dataset_of(parser, args, "mrclam-study.py")

    print("# Error study of %s (robots %s)" % (args.dir, ", ".join(map(str, data.robots))))
    print("Data: UTIAS Multi-Robot Cooperative Localization and Mapping dataset (Leung, Barfoot "
          "and Liu, IJRR 30(8), 2011)")
    readings = {n: ma.Readings(data, robot) for n, robot in data.robots.items()}
    clocks_and_gaps(data, readings)
    counts(data, readings)
    r_all, er_all, eb_all = residuals(data, readings)
    gross(data, readings)
    lag_value, curves = lag(data)
    integrated = odometry(data, lag_value)
    clock(data, readings)
    if args.figures:
        written = figures(args.figures, data, readings, r_all, er_all, eb_all, curves,
                          integrated, lag_value)
        print()
        print("Figures: " + ", ".join(written))


if __name__ == "__main__":
    main()
