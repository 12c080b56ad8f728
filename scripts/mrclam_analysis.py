"""The measurement and odometry errors of an MRCLAM dataset against its ground truth.

Shared by mrclam-study.py (tables and figures) and derive-mrclam-settings.py (the landmark
settings file). Reads the dataset's own files: Barcodes.dat, Landmark_Groundtruth.dat and per
robot RobotN_Odometry.dat, RobotN_Measurement.dat and RobotN_Groundtruth.dat.

Conventions, the same as the landmark model's:
- times are seconds after the first record of the dataset (all robots share that clock);
- the truth at a time is interpolated between its two neighbouring records (linear in x and y,
  the heading along the shorter arc) and unknown where they are more than TRUTH_GAP apart;
- a command holds until the next one, and the true inputs at t lie around the commands of
  t - lag;
- range residual er = true range - measured range; the settings' bounds say
  -(a1 + b1 r) <= er <= a2 + b2 r, r the measured range;
- bearing residual eb = true bearing - measured bearing, wrapped into [-pi, pi).

Credit: the data are the UTIAS Multi-Robot Cooperative Localization and Mapping dataset
(Leung, Barfoot and Liu, The International Journal of Robotics Research 30(8), 2011).
"""
import math
import os

import numpy as np

# Truth records further apart than this leave the truth unknown between them (the landmark
# model's evaluation uses the same figure).
TRUTH_GAP = 0.5
# A landmark reading this far off the truth is a gross outlier, not a sample of the sensor's
# errors: the ordinary residuals of these cameras stay below a tenth of a radian and a metre,
# the barcode confusions are off by more than two radians or three metres, and nothing lies in
# between, so the exact gate does not matter.
GROSS_BEARING = 0.3
GROSS_RANGE_CONSTANT = 0.5
GROSS_RANGE_SLOPE = 0.2
# Two gross readings of one barcode belong to one run when no correct reading of it lies between
# them and they are at most this far apart.
RUN_JOIN = 2.0
# Grid of window starts for the odometry errors.
GRID_STEP = 0.05
# Windows that start within this long after the first command are left out: the motion before
# the first command is unknown, and the lag looks back from each window.
SETTLE = 1.0
# Lags tried, and the window length of the integrated turn-rate error they are judged by.
LAGS = np.round(np.arange(0.0, 1.0001, 0.01), 2)
LAG_WINDOW = 1.0
# Interval lengths of the integrated odometry errors.
INTEGRATION_LENGTHS = (0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0)
# Interval lengths of the instantaneous errors: averages over intervals this short stand for the
# instantaneous error; the truth's own noise (about 1e-3 rad and 1e-4 m while a robot stands
# still) spoils the shorter ones.
INSTANT_LENGTHS = (0.05, 0.1, 0.2, 0.5)
# Clock offsets tried between the measurements and the truth.
OFFSETS = np.round(np.arange(-0.3, 0.3001, 0.005), 3)
QUANTILES = (0.5, 0.9, 0.99, 0.999)


class DataError(Exception):
    """A dataset file that cannot be used; the message names the file and the line."""


def read_table(path, columns):
    """The numeric rows of one of the dataset's files, as an array of `columns` columns.

    Lines whose first non-blank character is '#' and blank lines are skipped."""
    try:
        with open(path, "rb"):
            pass
    except OSError as e:
        raise DataError(f"{path}: cannot read: {e.strerror}") from None
    try:
        table = np.loadtxt(path, comments="#", ndmin=2, dtype=float)
        if table.size == 0:
            return np.zeros((0, columns))
        if table.shape[1] == columns and np.all(np.isfinite(table)):
            return table
    except ValueError:
        pass  # the line-by-line reading below names the line at fault
    except OSError as e:
        raise DataError(f"{path}: cannot read: {e.strerror or e}") from None
    rows = []
    try:
        with open(path, encoding="ascii", errors="replace") as f:
            for number, line in enumerate(f, 1):
                text = line.strip()
                if not text or text.startswith("#"):
                    continue
                fields = text.split()
                if len(fields) != columns:
                    raise DataError(f"{path}:{number}: {len(fields)} fields, expected {columns}")
                try:
                    values = [float(x) for x in fields]
                except ValueError as e:
                    raise DataError(f"{path}:{number}: not a number ({e})") from None
                if not all(math.isfinite(v) for v in values):
                    raise DataError(f"{path}:{number}: a value is not finite")
                rows.append(values)
    except OSError as e:
        raise DataError(f"{path}: cannot read: {e.strerror}") from None
    return np.array(rows, dtype=float).reshape(-1, columns)


def wrap(a):
    """Angles into [-pi, pi)."""
    return (np.asarray(a) + math.pi) % (2.0 * math.pi) - math.pi


class Robot:
    """One robot's three files, times relative to the dataset's origin."""

    def __init__(self, number, odometry, truth, measurements):
        self.number = number
        self.odometry = odometry  # t, v, omega
        self.truth = truth  # t, x, y, theta
        self.measurements = measurements  # t, barcode, range, bearing
        self._truth_heading = np.unwrap(truth[:, 3]) if len(truth) else np.zeros(0)
        self._forward = forward_distance(truth, self._truth_heading)
        self._truth_gap_ends = truth[1:, 0][np.diff(truth[:, 0]) > TRUTH_GAP]
        self._truth_gap_starts = truth[:-1, 0][np.diff(truth[:, 0]) > TRUTH_GAP]
        self._command_w = cumulative_command(odometry, 2)
        self._command_v = cumulative_command(odometry, 1)

    def truth_at(self, t):
        """x, y, theta and a 'known' mask at the times t (see TRUTH_GAP)."""
        return interpolate_truth(self.truth, t)

    def truth_heading_change(self, s, t):
        """theta(t) - theta(s) along the truth, unwrapped (NaN where unknown)."""
        return self._along_truth(self._truth_heading, s, t)

    def truth_forward(self, s, t):
        """The integral of the forward speed over [s, t] along the truth (NaN where unknown)."""
        return self._along_truth(self._forward, s, t)

    def _along_truth(self, series, s, t):
        tg = self.truth[:, 0]
        out = np.interp(t, tg, series) - np.interp(s, tg, series)
        known = (s >= tg[0]) & (t <= tg[-1])
        # A window is unknown when a truth gap overlaps it.
        if len(self._truth_gap_starts):
            first_gap_end = np.searchsorted(self._truth_gap_ends, s, side="right")
            overlaps = np.zeros(len(np.atleast_1d(s)), dtype=bool)
            ok = first_gap_end < len(self._truth_gap_starts)
            idx = np.minimum(first_gap_end, len(self._truth_gap_starts) - 1)
            overlaps[ok] = self._truth_gap_starts[idx[ok]] < np.atleast_1d(t)[ok]
            known &= ~overlaps
        return np.where(known, out, np.nan)

    def commanded(self, s, t, lag, column):
        """The integral over [s, t] of the commands of column 1 (v) or 2 (omega) shifted by lag."""
        table = self._command_w if column == 2 else self._command_v
        return np.interp(t - lag, table[0], table[1]) - np.interp(s - lag, table[0], table[1])

    def odometry_error(self, s, length, lag, column):
        """E(s, s + length) = integral of (true - commanded(. - lag)) over each window."""
        t = s + length
        if column == 2:
            true = self.truth_heading_change(s, t)
        else:
            true = self.truth_forward(s, t)
        return true - self.commanded(s, t, lag, column)

    def window_starts(self, length):
        """Window starts on the grid where commands and truth are both there."""
        start = max(self.odometry[0, 0] + SETTLE, self.truth[0, 0])
        end = min(self.odometry[-1, 0], self.truth[-1, 0]) - length
        if end <= start:
            return np.zeros(0)
        return start + GRID_STEP * np.arange(int((end - start) / GRID_STEP) + 1)


def interpolate_truth(truth, t):
    t = np.atleast_1d(np.asarray(t, dtype=float))
    tg = truth[:, 0]
    n = len(tg)
    if n == 0:
        nan = np.full(len(t), np.nan)
        return nan, nan, nan, np.zeros(len(t), dtype=bool)
    i = np.searchsorted(tg, t, side="right")  # tg[i-1] <= t < tg[i]
    exact = (i > 0) & (tg[np.maximum(i - 1, 0)] == t)
    lo = np.clip(i - 1, 0, max(n - 2, 0))
    hi = np.minimum(lo + 1, n - 1)
    span = tg[hi] - tg[lo]
    known = exact | ((i > 0) & (i < n) & (span <= TRUTH_GAP))
    w = np.where(span > 0, (t - tg[lo]) / np.where(span > 0, span, 1.0), 0.0)
    w = np.where(exact, np.where(tg[hi] == t, 1.0, 0.0), w)
    x = truth[lo, 1] + w * (truth[hi, 1] - truth[lo, 1])
    y = truth[lo, 2] + w * (truth[hi, 2] - truth[lo, 2])
    theta = truth[lo, 3] + w * wrap(truth[hi, 3] - truth[lo, 3])
    nan = np.full(len(t), np.nan)
    return (np.where(known, x, nan), np.where(known, y, nan), np.where(known, wrap(theta), nan),
            known)


def forward_distance(truth, heading):
    """The integral of the forward speed along the truth, at each truth record: each step's
    displacement projected on the heading at its middle."""
    if len(truth) < 2:
        return np.zeros(len(truth))
    mid = 0.5 * (heading[:-1] + heading[1:])
    step = np.diff(truth[:, 1]) * np.cos(mid) + np.diff(truth[:, 2]) * np.sin(mid)
    return np.concatenate([[0.0], np.cumsum(step)])


def cumulative_command(odometry, column):
    """Breakpoints of the integral of a held command (the last one holds on for ever)."""
    t = odometry[:, 0]
    value = odometry[:, column]
    integral = np.concatenate([[0.0], np.cumsum(value[:-1] * np.diff(t))])
    far = 1e6
    return (np.concatenate([t, [t[-1] + far]]),
            np.concatenate([integral, [integral[-1] + value[-1] * far]]))


class Dataset:
    """The files of one MRCLAM dataset folder."""

    def __init__(self, folder, robots=None):
        self.folder = folder
        barcodes = read_table(os.path.join(folder, "Barcodes.dat"), 2)
        landmarks = read_table(os.path.join(folder, "Landmark_Groundtruth.dat"), 5)
        self.barcode_subject = {int(b): int(s) for s, b in barcodes}
        self.landmarks = {int(row[0]): (row[1], row[2]) for row in landmarks}
        self.subject_barcode = {s: b for b, s in self.barcode_subject.items()}
        if robots is None:
            robots = []
            while os.path.exists(os.path.join(folder, f"Robot{len(robots) + 1}_Odometry.dat")):
                robots.append(len(robots) + 1)
        if not robots:
            raise DataError(f"{folder}: no Robot1_Odometry.dat")
        raw = {}
        for n in robots:
            raw[n] = tuple(
                read_table(os.path.join(folder, f"Robot{n}_{kind}.dat"), columns)
                for kind, columns in (("Odometry", 3), ("Groundtruth", 4), ("Measurement", 4)))
        firsts = [table[0, 0] for tables in raw.values() for table in tables if len(table)]
        self.origin = min(firsts)
        self.robots = {}
        for n, (odometry, truth, measurements) in raw.items():
            for name, table in (("Odometry", odometry), ("Groundtruth", truth)):
                if len(table) < 2:
                    raise DataError(f"Robot{n}_{name}.dat: fewer than two records")
            for table in (odometry, truth, measurements):
                table[:, 0] -= self.origin
            self.robots[n] = Robot(n, odometry, truth, measurements)

    def kind_of(self, barcode):
        """'landmark', 'robot' or 'unknown'."""
        subject = self.barcode_subject.get(int(barcode))
        if subject is None:
            return "unknown"
        return "landmark" if subject in self.landmarks else "robot"

    def subject_position(self, subject, t):
        """Where a landmark is, or where another robot is at the times t (NaN where unknown)."""
        t = np.atleast_1d(t)
        if subject in self.landmarks:
            x, y = self.landmarks[subject]
            return np.full(len(t), x), np.full(len(t), y)
        robot = self.robots.get(subject)
        if robot is None:
            return np.full(len(t), np.nan), np.full(len(t), np.nan)
        x, y, _, _ = robot.truth_at(t)
        return x, y


def add_dataset_arguments(parser):
    """The arguments the scripts share: the dataset's folder and a choice of robots."""
    parser.add_argument("dir", help="the dataset's folder")
    parser.add_argument("--robots", help="comma-separated robot numbers (default: all)")


def dataset_of(parser, args, program):
    """The dataset the arguments name; a bad --robots is a usage error, a file that cannot be
    used ends the program with its message."""
    try:
        robots = [int(x) for x in args.robots.split(",")] if args.robots else None
    except ValueError:
        parser.error("--robots: expected numbers separated by commas, got %r" % args.robots)
    try:
        return Dataset(args.dir, robots)
    except DataError as e:
        raise SystemExit("%s: %s" % (program, e)) from None


def expected_reading(robot, px, py, t):
    """The range and bearing the truth predicts for a point (px, py) seen at the times t."""
    x, y, theta, known = robot.truth_at(t)
    dx, dy = px - x, py - y
    return np.hypot(dx, dy), wrap(np.arctan2(dy, dx) - theta), known


class Readings:
    """One robot's landmark readings with their residuals against the truth."""

    def __init__(self, dataset, robot):
        self.robot = robot
        m = robot.measurements
        kinds = np.array([dataset.kind_of(b) for b in m[:, 1]], dtype=object)
        self.counts = {k: int(np.sum(kinds == k)) for k in ("landmark", "robot", "unknown")}
        first_command = robot.odometry[0, 0]
        landmark = kinds == "landmark"
        self.before_first_command = int(np.sum(landmark & (m[:, 0] < first_command)))
        keep = landmark & (m[:, 0] >= first_command)
        self.t = m[keep, 0]
        self.barcode = m[keep, 1].astype(int)
        self.subject = np.array([dataset.barcode_subject[b] for b in self.barcode], dtype=int)
        self.range = m[keep, 2]
        self.bearing = m[keep, 3]
        self._lx = np.array([dataset.landmarks[s][0] for s in self.subject])
        self._ly = np.array([dataset.landmarks[s][1] for s in self.subject])
        self.er, self.eb, self.known = self.residuals(0.0)
        self.gross = self.known & (
            (np.abs(self.eb) > GROSS_BEARING)
            | (np.abs(self.er) > GROSS_RANGE_CONSTANT + GROSS_RANGE_SLOPE * self.range))
        self.ordinary = self.known & ~self.gross
        # The estimator's steps: one per distinct measurement time.
        self.steps = len(np.unique(self.t))

    def residuals(self, offset):
        """er, eb and the known mask with the truth read at t + offset."""
        true_range, true_bearing, known = expected_reading(self.robot, self._lx, self._ly,
                                                           self.t + offset)
        return true_range - self.range, wrap(true_bearing - self.bearing), known


def best_explanation(dataset, robot, t, measured_range, measured_bearing, exclude):
    """The subject (landmark or other robot) whose position at t best explains a reading, with
    its residuals, or None when none falls inside the gross-outlier gate."""
    best = None
    for subject in list(dataset.landmarks) + [s for s in dataset.robots if s != robot.number]:
        if subject == exclude:
            continue
        px, py = dataset.subject_position(subject, t)
        r, b, known = expected_reading(robot, px, py, t)
        if not known[0] or not np.isfinite(r[0]):
            continue
        er = r[0] - measured_range
        eb = float(wrap(b[0] - measured_bearing))
        if abs(eb) > GROSS_BEARING or abs(er) > GROSS_RANGE_CONSTANT + GROSS_RANGE_SLOPE * measured_range:
            continue
        score = abs(eb) / 0.05 + abs(er) / (0.1 + 0.1 * measured_range)
        if best is None or score < best[0]:
            best = (score, subject, er, eb)
    return None if best is None else best[1:]


def gross_outliers(dataset, robot, readings):
    """Each gross reading: (t, reported subject, likely subject or None, er, eb), and the runs
    of gross readings of one barcode: (barcode, reported subject, start, end, length)."""
    items = []
    for i in np.flatnonzero(readings.gross):
        likely = best_explanation(dataset, robot, np.array([readings.t[i]]), readings.range[i],
                                  readings.bearing[i], readings.subject[i])
        items.append((readings.t[i], int(readings.subject[i]),
                      None if likely is None else likely[0], readings.er[i], readings.eb[i]))
    runs = []
    for barcode in np.unique(readings.barcode[readings.gross]):
        own = np.flatnonzero((readings.barcode == barcode) & readings.known)
        current = None
        for i in own:
            if readings.gross[i]:
                if current is not None and readings.t[i] - current[3] <= RUN_JOIN:
                    current[3] = readings.t[i]
                    current[4] += 1
                else:
                    if current is not None:
                        runs.append(tuple(current))
                    current = [int(barcode), int(readings.subject[i]), readings.t[i],
                               readings.t[i], 1]
            elif current is not None:
                runs.append(tuple(current))
                current = None
        if current is not None:
            runs.append(tuple(current))
    return items, sorted(runs, key=lambda r: r[2])


def unknown_barcodes(dataset, robot):
    """Readings of barcodes the dataset does not list: (t, barcode, likely subject or None)."""
    out = []
    for t, barcode, r, b in robot.measurements:
        if dataset.kind_of(barcode) == "unknown":
            likely = best_explanation(dataset, robot, np.array([t]), r, b, None)
            out.append((t, int(barcode), None if likely is None else likely[0]))
    return out


def lag_squares(robot, column=2, time_range=None):
    """Sum of the squared integrated errors over windows of LAG_WINDOW, and the windows, for each
    lag of LAGS (the same windows for every lag)."""
    s = robot.window_starts(LAG_WINDOW)
    s = s[s >= robot.odometry[0, 0] + LAGS[-1] + SETTLE]
    if time_range is not None:
        s = s[(s >= time_range[0]) & (s + LAG_WINDOW <= time_range[1])]
    true = robot.truth_heading_change(s, s + LAG_WINDOW) if column == 2 else \
        robot.truth_forward(s, s + LAG_WINDOW)
    s = s[np.isfinite(true)]
    true = true[np.isfinite(true)]
    squares = []
    for lag in LAGS:
        e = true - robot.commanded(s, s + LAG_WINDOW, lag, column)
        squares.append(float(np.sum(e * e)))
    return np.array(squares), len(s)


def lag_curve(robot, column=2):
    """RMS of the integrated error over windows of LAG_WINDOW for each lag of LAGS."""
    squares, n = lag_squares(robot, column)
    return np.sqrt(squares / max(n, 1))


def pooled_lag(robots, column=2, time_range=None):
    """The lag of LAGS that minimises the integrated error over all the robots' windows, and
    each robot's own."""
    total = np.zeros(len(LAGS))
    own = {}
    for robot in robots:
        squares, _ = lag_squares(robot, column, time_range)
        total += squares
        own[robot.number] = float(LAGS[int(np.argmin(squares))])
    return float(LAGS[int(np.argmin(total))]), own


def odometry_errors(robot, length, lag, column, time_range=None):
    """|E(s, s + length)| over the window starts where the truth is known (optionally only the
    windows inside time_range = (lo, hi))."""
    s = robot.window_starts(length)
    if time_range is not None:
        s = s[(s >= time_range[0]) & (s + length <= time_range[1])]
    e = robot.odometry_error(s, length, lag, column)
    return np.abs(e[np.isfinite(e)])


def upper_envelope(x, y, weights=None):
    """The line c + d x with c, d >= 0 lying on or above every point (x, y) whose weighted sum of
    heights sum w (c + d x) is least: a linear programme in two unknowns, whose optimum lies on a
    vertex made of two active constraints (two points, or one point with c = 0 or d = 0)."""
    x = np.asarray(x, dtype=float)
    y = np.maximum(np.asarray(y, dtype=float), 0.0)
    w = np.ones(len(x)) if weights is None else np.asarray(weights, dtype=float)
    candidates = [(float(np.max(y)), 0.0)]
    for i in range(len(x)):
        if x[i] > 0:
            candidates.append((0.0, y[i] / x[i]))
        for j in range(i + 1, len(x)):
            if x[i] != x[j]:
                d = (y[j] - y[i]) / (x[j] - x[i])
                candidates.append((y[i] - d * x[i], d))
    best = None
    for c, d in candidates:
        if c < -1e-15 or d < -1e-15:
            continue
        c, d = max(c, 0.0), max(d, 0.0)
        if np.all(c + d * x >= y * (1 - 1e-12) - 1e-15):
            cost = float(np.sum(w * (c + d * x)))
            if best is None or cost < best[0]:
                best = (cost, c, d)
    return best[1], best[2]


def range_bin_quantiles(r, er, level, width=0.5, minimum=100):
    """Bins of the measured range (width m, merged at the ends until each holds `minimum`
    residuals): each bin's centre of mass, count, and the `level` quantiles of -er and er."""
    order = np.argsort(r)
    r, er = r[order], er[order]
    edges = np.arange(math.floor(r[0] / width) * width, r[-1] + width, width)
    groups = [np.flatnonzero((r >= lo) & (r < lo + width)) for lo in edges]
    groups = [g for g in groups if len(g)]
    merged = []
    for g in groups:
        if merged and len(merged[-1]) < minimum:
            merged[-1] = np.concatenate([merged[-1], g])
        else:
            merged.append(g)
    if len(merged) > 1 and len(merged[-1]) < minimum:
        last = merged.pop()
        merged[-1] = np.concatenate([merged[-1], last])
    out = []
    for g in merged:
        out.append((float(np.mean(r[g])), len(g), float(np.quantile(-er[g], level)),
                    float(np.quantile(er[g], level))))
    return out


def truth_spikes(robot, heading=0.02, position=0.005, width=7):
    """Truth records whose heading (rad) or position (m) stands off the running median of `width`
    records by more than the given amounts: the motion capture's own glitches."""
    from numpy.lib.stride_tricks import sliding_window_view

    def off_median(a):
        half = width // 2
        return a - np.median(sliding_window_view(np.pad(a, half, mode="edge"), width), axis=1)

    g = robot.truth
    dh = np.abs(off_median(robot._truth_heading))
    dp = np.hypot(off_median(g[:, 1]), off_median(g[:, 2]))
    return int(np.sum(dh > heading)), float(np.max(dh)), int(np.sum(dp > position)), \
        float(np.max(dp))


def gaps(times, threshold):
    """(start, length) of each interval between successive times longer than threshold."""
    d = np.diff(times)
    i = np.flatnonzero(d > threshold)
    return [(float(times[k]), float(d[k])) for k in i]


def clock_offset(readings):
    """The shift of the measurement times (truth read at t + offset) that minimises the RMS
    bearing residual of the ordinary readings, that RMS, and the unshifted one."""
    mask = readings.ordinary
    best = None
    rms0 = math.sqrt(float(np.mean(readings.eb[mask] ** 2)))
    for offset in OFFSETS:
        _, eb, known = readings.residuals(offset)
        ok = mask & known
        rms = math.sqrt(float(np.mean(eb[ok] ** 2)))
        if best is None or rms < best[1]:
            best = (float(offset), rms)
    return best[0], best[1], rms0


def window_outside_counts(readings, outside, m):
    """At each step (distinct measurement time) the number of readings outside the bounds among
    the last m, and whether the window holds a reading of unknown truth."""
    t = readings.t
    c = np.concatenate([[0], np.cumsum(outside)])
    u = np.concatenate([[0], np.cumsum(~readings.known)])
    last = np.flatnonzero(np.r_[t[1:] != t[:-1], True])  # last reading of each step
    first = np.maximum(last + 1 - m, 0)
    return c[last + 1] - c[first], (u[last + 1] - u[first]) > 0


def outside_bounds(readings, bounds):
    """Readings with known truth outside the range and bearing bounds of `bounds`."""
    a1, b1, a2, b2 = bounds["range"]
    low = readings.er < -(a1 + b1 * readings.range)
    high = readings.er > a2 + b2 * readings.range
    bearing = np.abs(readings.eb) > bounds["bearing"]
    return readings.known & (low | high | bearing), low & readings.known, \
        high & readings.known, bearing & readings.known


def quantiles(values, levels=QUANTILES):
    values = np.asarray(values)
    if len(values) == 0:
        return [math.nan] * (len(levels) + 1)
    return [float(np.quantile(values, p)) for p in levels] + [float(np.max(values))]


def skewness(values):
    v = np.asarray(values, dtype=float)
    if len(v) < 3:
        return math.nan
    d = v - v.mean()
    return float(np.mean(d ** 3) / np.mean(d ** 2) ** 1.5)


def format_table(header, rows):
    """A plain-text table with right-aligned columns."""
    cells = [header] + [[cell if isinstance(cell, str) else fmt(cell) for cell in row]
                        for row in rows]
    widths = [max(len(r[i]) for r in cells) for i in range(len(header))]
    lines = ["  ".join(c.rjust(w) for c, w in zip(row, widths)) for row in cells]
    lines.insert(1, "  ".join("-" * w for w in widths))
    return "\n".join(lines)


def fmt(value):
    """Four significant digits; integers as they are; '-' for nothing."""
    if value is None:
        return "-"
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    if not math.isfinite(value):
        return "-"
    return f"{value:.4g}"
