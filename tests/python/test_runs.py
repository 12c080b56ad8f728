"""run() and Observer give the runner's results, bit for bit."""

import json
import math

import numpy as np
import pytest

import ordavex
from conftest import run_cli
from ordavex import _tables

CASES = [(n, a) for n in (1, 2, 3) for a in ("reference", "rigorous")]


@pytest.mark.parametrize("scenario,arithmetic", CASES, ids=[f"scenario{n}-{a}" for n, a in CASES])
def test_run_gives_the_runner_files(cli, shipped, scenario, arithmetic):
    done = run_cli(cli, "run", str(scenario), "--no-draw", "--threads", "1", "--arithmetic",
                   arithmetic, "--trace", "trace.csv", "--stats", "stats.json", "--detail",
                   "detail.csv", cwd=shipped)
    assert done.returncode == 0, done.stderr
    # Several paving threads: the results must not depend on them.
    result = ordavex.run(shipped / f"data{scenario}.txt", shipped / "observer.txt",
                         arithmetic=arithmetic, threads=3)
    assert result.trace_csv() == (shipped / "trace.csv").read_text()
    assert result.detail_csv() == (shipped / "detail.csv").read_text()
    assert result.statistics_json() == (shipped / "stats.json").read_text()
    assert result.statistics == json.loads((shipped / "stats.json").read_text())
    assert (result.statistics["arithmetic"], result.statistics["window_noise"]) == (arithmetic, False)

    # The arrays hold the very doubles the CSV text reads back to.
    expected = _tables.columns((shipped / "trace.csv").read_text())
    for name in result.trace.dtype.names:
        got = result.trace[name]
        want = expected[name]
        if name == "contains":
            want = np.where(np.isnan(want), -1, want)
        np.testing.assert_array_equal(got, want, err_msg=name)
    detail = _tables.columns((shipped / "detail.csv").read_text().replace(",E", ","))
    for name in ("nx_inf", "nv_sup", "px_inf", "pv_sup"):
        np.testing.assert_array_equal(result.detail[name], detail[name], err_msg=name)
    assert result.statistics["steps"] == len(result.trace)


def test_rejections_add_up_to_the_statistics(shipped):
    result = ordavex.run(shipped / "data2.txt", shipped / "observer.txt")
    r = result.rejections
    counts = result.statistics["rejection"]
    assert int(np.sum(r["flagged"] & r["rejected"])) == counts["tp"]
    assert int(np.sum(~r["flagged"] & r["rejected"])) == counts["fp"]
    assert int(np.sum(r["flagged"] & ~r["rejected"])) == counts["fn"]
    assert int(np.sum(~r["flagged"] & ~r["rejected"])) == counts["tn"]
    # Every estimated step lists its m bearings, the newest being the step itself.
    estimated = result.trace["k"][result.trace["contains"] >= 0]
    m = result.settings.m
    assert len(r) == m * len(estimated)
    np.testing.assert_array_equal(r["step"][m - 1 :: m], estimated)


@pytest.mark.parametrize("arithmetic", ["reference", "rigorous"])
def test_observer_steps_are_those_of_run(shipped, arithmetic):
    scenario = ordavex.read_scenario(shipped / "data3.txt")
    settings = ordavex.read_settings(shipped / "observer.txt")
    whole = ordavex.run(scenario, settings, arithmetic=arithmetic)
    rows = whole.trace_csv().splitlines()[1:]
    observer = ordavex.Observer(scenario, settings, arithmetic=arithmetic, threads=2)
    steps = list(observer)
    assert [s.trace_row for s in steps] == rows
    assert observer.done and observer.step() is None
    assert observer.statistics() == whole.statistics

    # An estimated step: the estimate is the hull of the kept boxes, each inside the box the
    # paving was given, and the window holds m entries ending at the step.
    step = next(s for s in steps if s.estimate is not None and len(s.kept) > 1)
    assert ordavex.hull(step.kept) == step.estimate
    for b in step.kept:
        assert all(step.narrowed[i].inf <= b[i].inf and b[i].sup <= step.narrowed[i].sup
                   for i in range(4))
    assert len(step.window) == settings.m and step.window["step"][-1] == step.k
    assert step.estimate.arithmetic == arithmetic


def test_observer_exposes_rejected_outliers(shipped):
    # Scenario 2 has bursts of outliers: some estimated step rejects a flagged bearing.
    observer = ordavex.Observer(shipped / "data2.txt", shipped / "observer.txt")
    step = next(s for s in observer if len(s.rejected) > 0)
    window = step.window
    assert set(step.rejected.tolist()) <= set(window["step"].tolist())
    assert np.any(window["flagged"][window["rejected"]])
    # Measurements the estimator took are widened by their error bound (0.02 rad).
    assert np.all(np.abs((window["bearing_sup"] - window["bearing_inf"]) - 0.04) < 1e-12)


def test_run_of_an_emptied_estimate(tmp_path):
    # A prior box that leaves out the track: the estimate empties and stays empty.
    scenario = ordavex.generate(steps=60, seed=3)
    settings = ordavex.Settings(m=10, q=2, bisection_limit=2,
                                initial_bounds=(100, 101, 100, 101, -4.7, -1.6, 0.5, 2.5))
    result = ordavex.run(scenario, settings)
    assert result.statistics["estimated"] == 0
    assert result.statistics["emptied"] is not None
    assert np.all(result.trace["contains"] == -1)
    assert np.all(np.isnan(result.trace["x_inf"]))
    observer = ordavex.Observer(scenario, settings)
    last = observer.run_to(60)
    assert last.k == 60 and last.estimate is None and len(last.window) == 0
    assert observer.state.is_empty
    assert math.isnan(result.trace["speed_sup"][-1])


def test_a_window_longer_than_the_run(shipped):
    settings = ordavex.read_settings(shipped / "observer.txt")
    settings.m, settings.q = 1_000_000_000, 3
    result = ordavex.run(shipped / "data3.txt", settings)
    assert result.statistics["estimated"] == 0 and len(result.rejections) == 0


NOISE_CASES = [(2, "reference"), (3, "rigorous")]


@pytest.mark.parametrize("scenario,arithmetic", NOISE_CASES,
                         ids=[f"scenario{n}-{a}" for n, a in NOISE_CASES])
def test_window_noise_gives_the_runner_files(cli, shipped, scenario, arithmetic):
    done = run_cli(cli, "run", str(scenario), "--no-draw", "--threads", "1", "--window-noise",
                   "--arithmetic", arithmetic, "--trace", "trace.csv", "--stats", "stats.json",
                   "--detail", "detail.csv", cwd=shipped)
    assert done.returncode == 0, done.stderr
    args = (shipped / f"data{scenario}.txt", shipped / "observer.txt")
    noisy = ordavex.run(*args, arithmetic=arithmetic, threads=2, window_noise=True)
    assert noisy.trace_csv() == (shipped / "trace.csv").read_text()
    assert noisy.detail_csv() == (shipped / "detail.csv").read_text()
    assert noisy.statistics_json() == (shipped / "stats.json").read_text()
    assert noisy.window_noise and noisy.statistics["window_noise"] is True
    assert noisy.trace_csv().splitlines()[0].endswith(",contains,window_noise")

    # The window's noise changes the estimates; without it the run is the reference one.
    plain = ordavex.run(*args, arithmetic=arithmetic)
    assert plain.statistics["window_noise"] is False and not plain.window_noise
    assert not np.array_equal(noisy.trace["x_inf"], plain.trace["x_inf"], equal_nan=True)
    observer = ordavex.Observer(*args, arithmetic=arithmetic, window_noise=True)
    assert [s.trace_row for s in observer] == noisy.trace_csv().splitlines()[1:]
    assert observer.statistics() == noisy.statistics
