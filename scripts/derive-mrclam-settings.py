#!/usr/bin/env python3
"""Derives the landmark model's settings for the MRCLAM robots from a dataset's ground truth.

Usage: derive-mrclam-settings.py DIR [--output FILE] [--robots 1,2,...]

DIR is the dataset's folder (Barcodes.dat, Landmark_Groundtruth.dat, RobotN_*.dat). Writes the
settings file (default: data/mrclam.txt of the source tree this script belongs to; "-" for the
standard output) and prints how each value was found, the hold-out checks and the windows that
would hold more than q readings outside the bounds. The same folder always gives the same file.

The procedure (the constants are below, each with its reason):
1. Residuals against the truth interpolated at each reading's time, as in mrclam_analysis.py;
   the gross outliers (barcode confusions) are set aside: q must absorb them, not the bounds.
   Every quantile below is taken robot by robot, and a bound covers every robot's: the settings
   must hold on each robot, not only on all of them together.
2. Range: each robot's ordinary readings in bins of 0.5 m of measured range (merged until each
   holds 100), the MEASUREMENT_LEVEL quantile of -er and of er in each bin, the least line
   c + d r on or above all those points (a1 b1 below, a2 b2 above), times MEASUREMENT_MARGIN.
   Bearing: the largest robot's MEASUREMENT_LEVEL quantile of |eb|, times MEASUREMENT_MARGIN.
3. Lag: the one of 0 to 1 s (0.01 s steps) that minimises the heading error integrated over 1 s
   windows, pooled over the robots.
4. Odometry at that lag: instantaneous bounds from the largest robot's ODOMETRY_LEVEL quantile
   of the mean error over INSTANT_WINDOW; drift bounds c + d T from the least line on or above
   every robot's ODOMETRY_LEVEL quantiles of the integrated error over 0.1 s to 30 s, and for the
   speed a second line from those over 0.1 s to SHORT_DRIFT_LENGTH only (the settings' drift
   bound is the least of the two lines: the distance errors grow fast over short intervals,
   slowly over long ones); all times ODOMETRY_MARGIN.
5. Hold-out: the same procedure on all robots but one (each in turn), and on the first half of
   the time; the violations of the derived bounds are counted on what it did not see.
6. m and q: for each m, the windows of the last m readings (one per step, a step being a distinct
   reading time) holding more than q readings outside the derived bounds (gross outliers
   included), per robot; q(m) is the most any window of any robot holds, plus Q_MARGIN, and m the
   shortest of M_CHOICES with q(m) <= M_Q_RATIO m.
7. Prior: the landmarks' bounding box widened by PRIOR_MARGIN (the robots drive among them), the
   heading over a whole turn; checked against every truth record.

Data credit: UTIAS Multi-Robot Cooperative Localization and Mapping dataset, Leung, Barfoot and
Liu, The International Journal of Robotics Research 30(8), 2011.
"""
import argparse
import math
import os
import sys
import tempfile
import textwrap

import numpy as np

# The shared module beside this script, without leaving compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mrclam_analysis as ma  # noqa: E402

# Measurement bounds: the readings a bound leaves out are outliers the window absorbs (q), so a
# high quantile with a moderate margin keeps the bounds tight.
MEASUREMENT_LEVEL = 0.995
MEASUREMENT_MARGIN = 1.25
# Odometry bounds: nothing absorbs an odometry error beyond its bound, so a higher quantile and a
# wider margin (with 1.25, robot 4 held out exceeds the drift bound the others give over 10 s).
ODOMETRY_LEVEL = 0.999
ODOMETRY_MARGIN = 1.5
# The instantaneous errors are means over intervals this long (see INSTANT_LENGTHS).
INSTANT_WINDOW = 0.1
# The speed's second drift line is fitted on the intervals up to this long. The turn rate keeps
# one line: its short line (0.085 + 0.208 T on Dataset 6) is exceeded over 0.2 s, by 11 %, on the
# derivation's own data and on robot 1 held out (the turns right after a command step).
SHORT_DRIFT_LENGTH = 1.0
SHORT_DRIFT_COLUMNS = (1,)
# Other runs may hold a longer burst of confusions than this one: one more than seen.
Q_MARGIN = 1
M_CHOICES = (5, 10, 15, 20, 25, 30, 40, 50)
Q_CHOICES = tuple(range(0, 13))
# The relaxed intersection keeps a measurement's information only when most of the window agrees.
M_Q_RATIO = 0.25
PRIOR_MARGIN = 2.0
# Estimates each step's prediction is met with, counting the previous step's: a tuning value, not a
# bound (any value keeps the estimate sound).
PREDICT_FROM = 20
# Interval lengths the drift bounds are checked on: those fitted and longer ones (a window of m
# readings can span a minute where landmarks are out of sight).
CHECK_LENGTHS = ma.INSTANT_LENGTHS + ma.INTEGRATION_LENGTHS[3:] + (60.0, 120.0)
# Values are written rounded up to this many significant digits.
DIGITS = 3


def round_up(value):
    if value <= 0:
        return 0.0
    scale = 10.0 ** (math.floor(math.log10(value)) - DIGITS + 1)
    return math.ceil(value / scale - 1e-9) * scale


def text(value):
    """The shortest spelling of a rounded value."""
    return ("%.*g" % (DIGITS + 2, value)).rstrip()


class Derived:
    """The bounds one derivation gives, with what they came from. Every bound must hold on each
    robot, not only on all of them together: the quantiles are taken robot by robot, and a
    bound lies on or above every robot's."""

    def __init__(self, data, robots, time_range=None):
        self.robots = robots
        self.time_range = time_range
        range_points, bearing_quantiles = [], []
        self.readings = 0
        for n in robots:
            r = ma.Readings(data, data.robots[n])
            s = r.ordinary
            if time_range is not None:
                s = s & (r.t >= time_range[0]) & (r.t < time_range[1])
            self.readings += int(np.sum(s))
            range_points += ma.range_bin_quantiles(r.range[s], r.er[s], MEASUREMENT_LEVEL)
            bearing_quantiles.append(float(np.quantile(np.abs(r.eb[s]), MEASUREMENT_LEVEL)))
        centres, weights = [b[0] for b in range_points], [b[1] for b in range_points]
        self.range_fit = (ma.upper_envelope(centres, [b[2] for b in range_points], weights),
                          ma.upper_envelope(centres, [b[3] for b in range_points], weights))
        (a1, b1), (a2, b2) = self.range_fit
        self.range_bins = len(range_points)
        self.bearing_quantile = max(bearing_quantiles)
        self.range = [round_up(MEASUREMENT_MARGIN * v) for v in (a1, b1, a2, b2)]
        self.bearing = round_up(MEASUREMENT_MARGIN * self.bearing_quantile)

        robot_objects = [data.robots[n] for n in robots]
        self.lag, self.own_lags = ma.pooled_lag(robot_objects, time_range=time_range)
        self.instant_quantile = {}
        # Per column, the lines c + d T: the one fitted on every length, then the short one.
        self.drift_fit = {}
        self.instant = {}
        self.drift = {}
        for column in (1, 2):
            self.instant_quantile[column] = max(
                float(np.quantile(ma.odometry_errors(r, INSTANT_WINDOW, self.lag, column,
                                                     time_range), ODOMETRY_LEVEL))
                for r in robot_objects) / INSTANT_WINDOW
            lengths, points = [], []
            for length in ma.INTEGRATION_LENGTHS:
                for r in robot_objects:
                    e = ma.odometry_errors(r, length, self.lag, column, time_range)
                    lengths.append(length)
                    points.append(float(np.quantile(e, ODOMETRY_LEVEL)))
            self.drift_fit[column] = [ma.upper_envelope(lengths, points)]
            if column in SHORT_DRIFT_COLUMNS:
                short = [i for i, length in enumerate(lengths) if length <= SHORT_DRIFT_LENGTH]
                self.drift_fit[column].append(ma.upper_envelope([lengths[i] for i in short],
                                                                [points[i] for i in short]))
            self.instant[column] = round_up(ODOMETRY_MARGIN * self.instant_quantile[column])
            self.drift[column] = [tuple(round_up(ODOMETRY_MARGIN * v) for v in line)
                                  for line in self.drift_fit[column]]

    def bounds(self):
        return {"range": self.range, "bearing": self.bearing}


def measurement_violations(data, derived, robots, time_range=None):
    """Ordinary readings outside the bounds (below, above, bearing) and how many were checked."""
    totals = np.zeros(4, dtype=int)
    for n in robots:
        r = ma.Readings(data, data.robots[n])
        mask = r.ordinary
        if time_range is not None:
            mask = mask & (r.t >= time_range[0]) & (r.t < time_range[1])
        _, low, high, bearing = ma.outside_bounds(r, derived.bounds())
        totals += [int(np.sum(mask)), int(np.sum(low & mask)), int(np.sum(high & mask)),
                   int(np.sum(bearing & mask))]
    return totals


def odometry_violations(data, derived, robots, time_range=None):
    """Per column, for each interval length T of CHECK_LENGTHS: (T, windows checked, windows whose
    integrated error exceeds min(e T, c + d T) with the least of the drift lines, the largest
    error over that bound)."""
    out = {}
    for column in (1, 2):
        e_bound = derived.instant[column]
        lines = derived.drift[column]
        rows = []
        for length in CHECK_LENGTHS:
            e = np.concatenate([ma.odometry_errors(data.robots[n], length, derived.lag, column,
                                                   time_range) for n in robots])
            bound = min([e_bound * length] + [c + d * length for c, d in lines])
            rows.append((length, len(e), int(np.sum(e > bound)),
                         float(np.max(e) / bound) if len(e) else math.nan))
        out[column] = rows
    return out


def window_table(data, bounds, robots):
    """{(m, q): [windows over q per robot]}, the most outside readings in any window per m and
    robot, and the steps per robot."""
    table = {}
    most = {}
    steps = {}
    for n in robots:
        r = ma.Readings(data, data.robots[n])
        outside, _, _, _ = ma.outside_bounds(r, bounds)
        outside = outside | r.gross
        for m in M_CHOICES:
            c, _ = ma.window_outside_counts(r, outside, m)
            steps[n] = len(c)
            most[(m, n)] = int(np.max(c)) if len(c) else 0
            for q in Q_CHOICES:
                table.setdefault((m, q), []).append(int(np.sum(c > q)))
    return table, most, steps


def suggest_m_q(most, robots):
    """q(m): the most outside readings any window of m holds on any robot, plus Q_MARGIN; m: the
    shortest choice whose q(m) <= M_Q_RATIO m (a short window keeps the odometry between its
    readings short, and so keeps what they say about the present)."""
    q_of = {m: max(most[(m, n)] for n in robots) + Q_MARGIN for m in M_CHOICES}
    fitting = [m for m in M_CHOICES if q_of[m] <= M_Q_RATIO * m]
    m = min(fitting) if fitting else max(M_CHOICES)
    return m, min(q_of[m], m - 1), q_of


def prior_box(data):
    xs = [p[0] for p in data.landmarks.values()]
    ys = [p[1] for p in data.landmarks.values()]
    box = [math.floor((min(xs) - PRIOR_MARGIN) * 10) / 10, math.ceil((max(xs) + PRIOR_MARGIN) * 10)
           / 10, math.floor((min(ys) - PRIOR_MARGIN) * 10) / 10,
           math.ceil((max(ys) + PRIOR_MARGIN) * 10) / 10, -3.15, 3.15]
    outside = 0
    for robot in data.robots.values():
        t = robot.truth
        outside += int(np.sum((t[:, 1] < box[0]) | (t[:, 1] > box[1]) | (t[:, 2] < box[2])
                              | (t[:, 2] > box[3])))
    return box, outside


def comment(paragraph):
    """A paragraph as comment lines of at most 100 characters."""
    return ["# " + line for line in textwrap.wrap(paragraph, 98)]


def settings_text(derived, m, q, prior, command, dataset_name):
    (a1, b1), (a2, b2) = derived.range_fit
    (cv, dv), (cv2, dv2) = derived.drift_fit[1]
    (cw, dw), = derived.drift_fit[2]
    short = ", ".join("%g" % t for t in ma.INTEGRATION_LENGTHS if t <= SHORT_DRIFT_LENGTH)
    lengths = ", ".join("%g" % t for t in ma.INTEGRATION_LENGTHS)
    odometry = "%g x the largest robot's %g %% quantile" % (ODOMETRY_MARGIN, 100 * ODOMETRY_LEVEL)
    lines = ["ordavex landmark settings 1"]
    lines += comment(
        "Settings for the robots of the UTIAS Multi-Robot Cooperative Localization and Mapping "
        "dataset (MRCLAM; Leung, Barfoot and Liu, The International Journal of Robotics Research "
        "30(8), 2011), derived from the residuals of %s against its ground truth (robots %s, %d "
        "ordinary landmark readings) by" % (dataset_name, ", ".join(map(str, derived.robots)),
                                            derived.readings))
    lines += ["#   " + command]
    lines += comment("Each quantile is taken robot by robot and each bound covers every robot's. "
                     "The procedure and its hold-out checks: docs/mrclam.md.")
    lines += [""]
    lines += comment(
        "Window: q is the most readings outside the bounds below (gross outliers included) that "
        "any window of m readings of any robot holds, plus %d; m is the shortest of %s with q <= "
        "%g m." % (Q_MARGIN, ", ".join(map(str, M_CHOICES)), M_Q_RATIO))
    lines += ["m %d" % m, "q %d" % q]
    lines += comment("Not derived from the data: a starting budget for tuning.")
    lines += ["bisection-limit 40", "estimate-at measurement"]
    lines += comment("The lag that minimises the heading error integrated over %g s windows, "
                     "pooled over the robots (each robot's own: %s)."
                     % (ma.LAG_WINDOW,
                        ", ".join("%g" % derived.own_lags[n] for n in derived.robots)))
    lines += ["lag %s" % text(derived.lag)]
    lines += comment("%s of |mean of (v - commanded v)| over %g s windows (%.4g m/s)."
                     % (odometry, INSTANT_WINDOW, derived.instant_quantile[1]))
    lines += ["speed-error %s" % text(derived.instant[1])]
    lines += comment("%s of |mean of (omega - commanded omega)| over %g s windows (%.4g rad/s)."
                     % (odometry, INSTANT_WINDOW, derived.instant_quantile[2]))
    lines += ["turn-rate-error %s" % text(derived.instant[2])]
    lines += comment(
        "%g x the least c + d T on or above every robot's %g %% quantiles of |integral of (v - "
        "commanded v)| over T = %s s (c = %.4g m, d = %.4g m/s), then over T = %s s only (c = %.4g "
        "m, d = %.4g m/s): the bound is the least of the two lines."
        % (ODOMETRY_MARGIN, 100 * ODOMETRY_LEVEL, lengths, cv, dv, short, cv2, dv2))
    lines += ["speed-drift %s" % " ".join(text(v) for line in derived.drift[1] for v in line)]
    lines += comment("The same for omega, one line (c = %.4g rad, d = %.4g rad/s)." % (cw, dw))
    lines += ["turn-rate-drift %s" % " ".join(text(v) for line in derived.drift[2] for v in line)]
    lines += comment(
        "a1 b1 a2 b2: %g x the least lines on or above every robot's %g %% quantiles of -(true - "
        "measured range) and of (true - measured range) in %d bins of measured range (below: "
        "%.4g + %.4g r, above: %.4g + %.4g r)."
        % (MEASUREMENT_MARGIN, 100 * MEASUREMENT_LEVEL, derived.range_bins, a1, b1, a2, b2))
    lines += ["range-error %s %s %s %s" % tuple(text(v) for v in derived.range)]
    lines += comment("%g x the largest robot's %g %% quantile of |true - measured bearing| "
                     "(%.4g rad)." % (MEASUREMENT_MARGIN, 100 * MEASUREMENT_LEVEL,
                                      derived.bearing_quantile))
    lines += ["bearing-error %s" % text(derived.bearing)]
    lines += comment("The landmarks' bounding box widened by %g m (every truth record of the "
                     "robots lies inside), the heading over a whole turn." % PRIOR_MARGIN)
    lines += ["prior %s" % " ".join(text(v) for v in prior), "recovery on"]
    lines += comment("Not derived from the data: each step's start boxes met with the estimates of "
                     "the %d steps before, each predicted over its whole span (sound for any value; "
                     "docs/mrclam.md gives what it changes)." % (PREDICT_FROM - 1))
    lines += ["predict-from %d" % PREDICT_FROM]
    return "\n".join(lines) + "\n"


def write_atomically(path, content):
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=".mrclam-settings-", dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="ascii", newline="\n") as f:
            f.write(content)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ma.add_dataset_arguments(parser)
    default = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data",
                           "mrclam.txt")
    parser.add_argument("--output", default=default,
                        help="settings file to write (default: %(default)s; -: standard output)")
    args = parser.parse_args()
    # Each table shows as soon as it is ready, also through a pipe: that is the progress.
    sys.stdout.reconfigure(line_buffering=True)
    data = ma.dataset_of(parser, args, "derive-mrclam-settings.py")
    robots = list(data.robots)
    report = sys.stderr if args.output == "-" else sys.stdout

    def say(line=""):
        print(line, file=report)

    say("# Settings derived from %s (robots %s)" % (args.dir, ", ".join(map(str, robots))))
    say("Data: UTIAS Multi-Robot Cooperative Localization and Mapping dataset (Leung, Barfoot and "
        "Liu, IJRR 30(8), 2011)")
    derived = Derived(data, robots)

    def values_row(label, d):
        return ([label, d.lag, d.instant[1], d.instant[2]] + list(d.drift[1][0]) +
                list(d.drift[1][1]) + list(d.drift[2][0]) + d.range + [d.bearing])

    header = ["derived on", "lag", "e_v", "e_w", "c_v", "d_v", "c_v2", "d_v2", "c_w", "d_w",
              "a1", "b1", "a2", "b2", "e_b"]
    folds = []
    if len(robots) > 1:
        for n in robots:
            others = [k for k in robots if k != n]
            folds.append(("robots except %d" % n, Derived(data, others), [n], None))
    start = min(r.odometry[0, 0] for r in data.robots.values())
    end = max(r.odometry[-1, 0] for r in data.robots.values())
    half = 0.5 * (start + end)
    folds.append(("first half (t < %.0f s)" % half, Derived(data, robots, (-math.inf, half)),
                  robots, (half, math.inf)))

    say()
    say("## Derived values (all robots) and those of the hold-out derivations")
    say()
    say(ma.format_table(header, [values_row("all", derived)]
                        + [values_row(label, d) for label, d, _, _ in folds]))

    say()
    say("## Hold-out: ordinary readings outside the bounds derived without them")
    say()
    rows = []
    for label, d, test_robots, time_range in folds:
        n, low, high, bearing = measurement_violations(data, d, test_robots, time_range)
        own = measurement_violations(data, d, d.robots, d.time_range)
        rows.append([label, "robot %s" % ",".join(map(str, test_robots)) if time_range is None
                     else "second half", n, low, high, bearing,
                     100.0 * (low + high + bearing) / max(n, 1),
                     100.0 * (own[1] + own[2] + own[3]) / max(own[0], 1)])
    say(ma.format_table(["derived on", "checked on", "readings", "below", "above", "bearing",
                         "% outside", "% outside (own)"], rows))

    say()
    say("## Hold-out: odometry windows whose integrated error exceeds min(e T, c + d T)")
    for column, name in ((2, "turn rate"), (1, "speed")):
        say()
        say("%s; per interval T: violations / windows (largest error / bound)" % name)
        rows = []
        for label, d, test_robots, time_range in folds + [("all", derived, robots, None)]:
            checks = odometry_violations(data, d, test_robots, time_range)[column]
            rows.append([label] + ["%d/%d (%.2f)" % (bad, total, worst)
                                   for _, total, bad, worst in checks])
        say(ma.format_table(["derived on"] + ["T %g" % t for t in CHECK_LENGTHS], rows))

    table, most, steps = window_table(data, derived.bounds(), robots)
    m, q, q_of = suggest_m_q(most, robots)
    say()
    say("## Windows holding more than q readings outside the derived bounds (gross included)")
    say()
    say("Most outside readings in one window, per m and robot; q(m) = that + %d:" % Q_MARGIN)
    say(ma.format_table(["m"] + ["robot %d" % n for n in robots] + ["q(m)"],
                        [[mm] + [most[(mm, n)] for n in robots] + [q_of[mm]]
                         for mm in M_CHOICES]))
    say()
    say("Steps per robot: " + ", ".join("%d: %d" % (n, steps[n]) for n in robots))
    say("Windows over q (per robot) for each m and q:")
    rows = []
    for mm in M_CHOICES:
        for qq in Q_CHOICES:
            if qq >= mm:
                continue
            counts = table[(mm, qq)]
            rows.append([mm, qq] + counts + [sum(counts)])
            if sum(counts) == 0:
                break
    say(ma.format_table(["m", "q"] + ["robot %d" % n for n in robots] + ["all"], rows))
    say()
    say("Suggested: m %d, q %d" % (m, q))

    prior, outside = prior_box(data)
    say("Prior box: %s (%d truth records outside it)" % (" ".join(text(v) for v in prior),
                                                          outside))
    if outside:
        sys.exit("derive-mrclam-settings.py: %d truth records lie outside the prior box" % outside)

    command = "scripts/derive-mrclam-settings.py %s%s" % (
        os.path.basename(os.path.normpath(args.dir)),
        "" if args.robots is None else " --robots " + args.robots)
    content = settings_text(derived, m, q, prior, command,
                            os.path.basename(os.path.normpath(args.dir)))
    if args.output == "-":
        sys.stdout.write(content)
    else:
        try:
            write_atomically(args.output, content)
        except OSError as e:
            sys.exit("derive-mrclam-settings.py: cannot write %s: %s" % (args.output, e.strerror))
        say()
        say("wrote %s" % args.output)


if __name__ == "__main__":
    main()
