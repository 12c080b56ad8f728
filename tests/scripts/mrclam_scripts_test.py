"""Tests of scripts/mrclam_analysis.py, scripts/mrclam-study.py and
scripts/derive-mrclam-settings.py: the pieces whose faults would bend every derived bound, and the
whole procedure on a dataset simulated with known errors, written in the MRCLAM layout."""
import math
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

SOURCE = os.environ.get("ORDAVEX_SOURCE_DIR",
                        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SCRIPTS = os.path.join(SOURCE, "scripts")
sys.dont_write_bytecode = True
sys.path.insert(0, SCRIPTS)
import mrclam_analysis as ma  # noqa: E402


class UpperEnvelope(unittest.TestCase):
    def test_points_on_a_line_give_that_line(self):
        c, d = ma.upper_envelope([1, 2, 3, 4], [1.5, 2.0, 2.5, 3.0])
        self.assertAlmostEqual(c, 1.0)
        self.assertAlmostEqual(d, 0.5)

    def test_lies_on_or_above_every_point_and_touches_the_hull(self):
        x = np.array([0.1, 0.5, 1, 2, 5, 10, 20, 30])
        y = np.array([0.06, 0.12, 0.15, 0.18, 0.28, 0.41, 0.55, 0.72])
        c, d = ma.upper_envelope(x, y)
        self.assertTrue(np.all(c + d * x >= y - 1e-12))
        # The least line touches two points of the upper hull.
        self.assertEqual(int(np.sum(np.isclose(c + d * x, y))), 2)
        # Nothing cheaper lies above: lowering either coefficient breaks a point.
        self.assertFalse(np.all((c - 0.01) + d * x >= y))
        self.assertFalse(np.all(c + (d - 0.001) * x >= y))

    def test_coefficients_stay_non_negative(self):
        c, d = ma.upper_envelope([1, 2, 3], [3, 2, 1])
        self.assertEqual((c, d), (3.0, 0.0))
        c, d = ma.upper_envelope([1, 2], [0.1, 1.0])
        self.assertGreaterEqual(c, 0.0)
        self.assertTrue(c + d * 1 >= 0.1 and c + d * 2 >= 1.0)


class InterpolateTruth(unittest.TestCase):
    truth = np.array([[0.0, 0.0, 0.0, 3.1], [0.1, 1.0, 2.0, -3.1], [1.0, 5.0, 5.0, 0.0]])

    def test_heading_takes_the_shorter_arc_across_pi(self):
        x, y, theta, known = ma.interpolate_truth(self.truth, [0.05])
        self.assertTrue(known[0])
        self.assertAlmostEqual(x[0], 0.5)
        self.assertAlmostEqual(y[0], 1.0)
        self.assertAlmostEqual(abs(theta[0]), math.pi, places=9)

    def test_unknown_in_gaps_and_outside_known_at_records(self):
        _, _, _, known = ma.interpolate_truth(self.truth, [-0.1, 0.0, 0.1, 0.5, 1.0, 1.1])
        self.assertEqual(list(known), [False, True, True, False, True, False])


class Windows(unittest.TestCase):
    def test_one_step_per_distinct_time_over_the_last_m_readings(self):
        class R:
            t = np.array([0.0, 0.0, 1.0, 2.0, 2.0, 3.0])
            known = np.array([True] * 6)
        outside = np.array([True, False, True, False, True, False])
        counts, _ = ma.window_outside_counts(R, outside, 3)
        # Steps at 0 (readings 0-1), 1 (0-2), 2 (2-4), 3 (3-5).
        self.assertEqual(list(counts), [1, 2, 2, 1])


class ReadTable(unittest.TestCase):
    def test_names_the_file_and_line_of_a_bad_row(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "Robot1_Odometry.dat")
            with open(path, "w") as f:
                f.write("# header\n1.0 0.1 0.2\n2.0 abc 0.2\n")
            with self.assertRaisesRegex(ma.DataError, r"Robot1_Odometry.dat:3: not a number"):
                ma.read_table(path, 3)
            with open(path, "w") as f:
                f.write("1.0 0.1\n")
            with self.assertRaisesRegex(ma.DataError, r":1: 2 fields, expected 3"):
                ma.read_table(path, 3)


# The simulated robots: commands at 50 Hz, the motion following them LAG late with a turn-rate
# error of at most OMEGA_ERROR and a speed error of at most SPEED_ERROR (held for 0.5 s each),
# readings every 0.25 s of two landmarks with the range errors of RANGE and the bearing errors of
# BEARING, and a burst of three barcode confusions.
LAG = 0.3
OMEGA_ERROR = 0.05
SPEED_ERROR = 0.01
RANGE = (0.05, 0.05, 0.1, 0.1)  # true - measured in [-(a1 + b1 r), a2 + b2 r]
BEARING = 0.03
LANDMARKS = {6: (0.0, 0.0), 7: (4.0, 0.0), 8: (4.0, 4.0), 9: (0.0, 4.0), 10: (2.0, -3.0),
             11: (2.0, 7.0)}
ORIGIN = 1300000000.0


def simulate(folder, robots=(1, 2), duration=240.0, seed=4):
    rng = np.random.default_rng(seed)
    with open(os.path.join(folder, "Barcodes.dat"), "w") as f:
        f.write("# Subject #    Barcode #\n")
        for s in list(robots) + list(LANDMARKS):
            f.write("%d\t%d\n" % (s, 10 + s))
    with open(os.path.join(folder, "Landmark_Groundtruth.dat"), "w") as f:
        for s, (x, y) in LANDMARKS.items():
            f.write("%d\t%.8f\t%.8f\t0.0001\t0.0001\n" % (s, x, y))
    for n in robots:
        fine = 1.0 / 600
        t = np.arange(0.0, duration, fine)
        command_t = np.arange(0.5, duration, 0.02)
        # Turn rates held for 2 s, turning one way for 20 s and then the other (loops that stay
        # among the landmarks), a speed of 0.08 with stops.
        omega = np.repeat(rng.uniform(0.1, 0.4, len(command_t) // 100 + 1), 100)[:len(command_t)]
        omega = np.where((command_t // 20) % 2 == 0, omega, -omega)
        v = np.where((command_t % 30) < 26, 0.08, 0.0)
        idx = np.clip(np.searchsorted(command_t, t - LAG, side="right") - 1, 0, None)
        started = t - LAG >= command_t[0]
        w_err = np.repeat(rng.uniform(-OMEGA_ERROR, OMEGA_ERROR, len(t) // 300 + 1), 300)[:len(t)]
        v_err = np.repeat(rng.uniform(-SPEED_ERROR, SPEED_ERROR, len(t) // 300 + 1), 300)[:len(t)]
        w_true = np.where(started, omega[idx] + w_err, 0.0)
        v_true = np.where(started, v[idx] + v_err, 0.0)
        theta = 0.3 * n + np.concatenate([[0.0], np.cumsum(w_true[:-1] * fine)])
        x = 2.0 + np.concatenate([[0.0], np.cumsum(v_true[:-1] * np.cos(theta[:-1]) * fine)])
        y = 2.0 + np.concatenate([[0.0], np.cumsum(v_true[:-1] * np.sin(theta[:-1]) * fine)])
        with open(os.path.join(folder, "Robot%d_Odometry.dat" % n), "w") as f:
            for tc, vc, wc in zip(command_t, v, omega):
                f.write("%.3f\t%.3f\t%.3f\n" % (ORIGIN + tc, vc, wc))
        with open(os.path.join(folder, "Robot%d_Groundtruth.dat" % n), "w") as f:
            for k in range(0, len(t), 10):
                f.write("%.3f\t%.8f\t%.8f\t%.4f\n" % (ORIGIN + t[k], x[k], y[k],
                                                     math.remainder(theta[k], 2 * math.pi)))
        with open(os.path.join(folder, "Robot%d_Measurement.dat" % n), "w") as f:
            burst = 0
            for k in range(int(2.0 / fine), len(t), 150):
                seen = rng.choice(list(LANDMARKS), 2, replace=False)
                confused = n == 1 and 60.0 <= t[k] < 60.7
                for s in seen:
                    lx, ly = LANDMARKS[s]
                    r = math.hypot(lx - x[k], ly - y[k])
                    b = math.atan2(ly - y[k], lx - x[k]) - theta[k]
                    er = rng.uniform(-(RANGE[0] + RANGE[1] * r), RANGE[2] + RANGE[3] * r)
                    eb = rng.uniform(-BEARING, BEARING)
                    barcode = 10 + s
                    if confused and s != 6 and burst < 3:
                        barcode, burst = 16, burst + 1  # read as landmark 6's
                    f.write("%.3f\t%d\t%.3f\t%.3f\n" % (ORIGIN + t[k], barcode, r - er,
                                                       math.remainder(b - eb, 2 * math.pi)))


def settings(path):
    values = {}
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#") and not line.startswith("ordavex"):
                key, *rest = line.split()
                values[key] = rest
    return values


class DerivedFromASimulatedDataset(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        simulate(cls.folder.name)
        cls.output = os.path.join(cls.folder.name, "settings.txt")
        cls.derive = subprocess.run([sys.executable, os.path.join(SCRIPTS, "derive-mrclam-settings.py"),
                                  cls.folder.name, "--output", cls.output],
                                 capture_output=True, text=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def setUp(self):
        self.assertEqual(self.derive.returncode, 0, self.derive.stderr)
        self.values = settings(self.output)

    def test_file_is_a_landmark_settings_file_with_every_required_key(self):
        with open(self.output) as f:
            self.assertEqual(f.readline(), "ordavex landmark settings 1\n")
        for key in ("m", "q", "bisection-limit", "lag", "speed-error", "turn-rate-error",
                    "speed-drift", "turn-rate-drift", "range-error", "bearing-error", "prior"):
            self.assertIn(key, self.values)
        with open(self.output) as f:
            for line in f:
                self.assertLessEqual(len(line.rstrip("\n")), 100)

    def test_lag_is_found(self):
        self.assertAlmostEqual(float(self.values["lag"][0]), LAG, delta=0.02)

    def test_measurement_bounds_cover_the_simulated_errors_with_a_margin(self):
        a1, b1, a2, b2 = map(float, self.values["range-error"])
        for r in (2.0, 4.0, 6.0):
            below, above = RANGE[0] + RANGE[1] * r, RANGE[2] + RANGE[3] * r
            self.assertGreaterEqual(a1 + b1 * r, 0.95 * below, r)
            self.assertLessEqual(a1 + b1 * r, 1.6 * below, r)
            self.assertGreaterEqual(a2 + b2 * r, 0.95 * above, r)
            self.assertLessEqual(a2 + b2 * r, 1.6 * above, r)
        e_b = float(self.values["bearing-error"][0])
        self.assertGreaterEqual(e_b, BEARING)
        self.assertLessEqual(e_b, 1.6 * BEARING)

    def test_odometry_bounds_cover_the_simulated_errors(self):
        e_v = float(self.values["speed-error"][0])
        self.assertGreaterEqual(e_v, SPEED_ERROR)
        c_w, d_w = map(float, self.values["turn-rate-drift"])
        # Over 10 s the held errors reach at most OMEGA_ERROR * 10 and mostly far less.
        self.assertGreater(c_w + 10 * d_w, 0.1 * OMEGA_ERROR * 10)
        self.assertLess(c_w + 10 * d_w, 3 * OMEGA_ERROR * 10)
        # The speed's line of every length, then its short one, tighter over the shortest length
        # and steeper; the least of them covers the simulated error over 10 s.
        drift = list(map(float, self.values["speed-drift"]))
        self.assertEqual(len(drift), 4)
        (c, d), (c2, d2) = (drift[0], drift[1]), (drift[2], drift[3])
        self.assertLess(c2 + 0.1 * d2, c + 0.1 * d)
        self.assertGreater(d2, d)
        self.assertGreaterEqual(min(c + 10 * d, c2 + 10 * d2, 10 * e_v), 0.1 * SPEED_ERROR * 10)

    def test_q_absorbs_the_burst_of_confusions(self):
        self.assertGreaterEqual(int(self.values["q"][0]), 3 + 1)
        self.assertIn("Suggested: m %s, q %s" % (self.values["m"][0], self.values["q"][0]),
                      self.derive.stdout)

    def test_repeats_byte_for_byte(self):
        again = subprocess.run([sys.executable, os.path.join(SCRIPTS, "derive-mrclam-settings.py"),
                                self.folder.name, "--output", "-"], capture_output=True, text=True)
        self.assertEqual(again.returncode, 0, again.stderr)
        with open(self.output) as f:
            self.assertEqual(again.stdout, f.read())

    def test_study_finds_the_lag_and_the_confusions_and_writes_its_figures(self):
        figures = os.path.join(self.folder.name, "figures")
        study = subprocess.run([sys.executable, os.path.join(SCRIPTS, "mrclam-study.py"),
                                self.folder.name, "--figures", figures],
                               capture_output=True, text=True)
        self.assertEqual(study.returncode, 0, study.stderr)
        self.assertIn("Pooled: lag %.2f s" % LAG, study.stdout)
        # The three confusions: landmark 6's barcode on readings of other landmarks.
        self.assertRegex(study.stdout, r"\n +1 +6 \(16\) +[0-9.]+ +3 +")
        for name in ("residuals.png", "histograms.png", "lag.png", "integrated-odometry.png",
                     "coverage.png"):
            self.assertGreater(os.path.getsize(os.path.join(figures, name)), 10000, name)


class BadInput(unittest.TestCase):
    def test_missing_folder_is_named_and_nothing_is_written(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "settings.txt")
            r = subprocess.run([sys.executable, os.path.join(SCRIPTS, "derive-mrclam-settings.py"),
                                os.path.join(d, "none"), "--output", out],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 1)
            self.assertIn("none/Barcodes.dat: cannot read", r.stderr)
            self.assertEqual(os.listdir(d), [])


if __name__ == "__main__":
    unittest.main()
