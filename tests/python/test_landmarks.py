"""The landmark model: its files, and run() and Observer giving the runner's results, bit for bit."""

import json
import shutil

import numpy as np
import pytest

import ordavex
from conftest import DATA_DIR, run_cli
from ordavex import _tables

SCENARIO = """ordavex landmark scenario 1
# two landmarks, a straight run
landmark 3 10 0
landmark 8 0 10
command 0 1.0 0.0
measurement 0.5 3 9.5 0.0
truth 0.5 0.5 0 0
measurement 1.0 8 13.45 1.64
command 1.5 1.0 0.1
"""

SETTINGS = """ordavex landmark settings 1
m 2
q 0
bisection-limit 40
estimate-at rate 2
lag 0.0
speed-error 0.05
turn-rate-error 0.31
speed-drift 0.02 0.01
turn-rate-drift none
range-error 0.05 0.02 0.05 0.02
bearing-error 0.05
prior -2 6 -6 4 -3.2 3.2
recovery off
"""


def test_landmark_files_are_told_apart_by_their_first_line(tmp_path):
    (tmp_path / "run.txt").write_text(SCENARIO)
    (tmp_path / "settings.txt").write_text(SETTINGS)
    scenario = ordavex.read_scenario(tmp_path / "run.txt")
    assert isinstance(scenario, ordavex.LandmarkScenario)
    assert scenario.landmarks["id"].tolist() == [3, 8]
    np.testing.assert_array_equal(scenario.commands["omega"], [0.0, 0.1])
    assert scenario.measurements["landmark"].tolist() == [3, 8]
    assert scenario.measurements["range"][1] == 13.45
    assert scenario.truth["t"].tolist() == [0.5]
    settings = ordavex.read_settings(tmp_path / "settings.txt")
    assert isinstance(settings, ordavex.LandmarkSettings)
    assert (settings.m, settings.q, settings.estimate_at, settings.rate) == (2, 0, "rate", 2.0)
    assert settings.speed_drift == (0.02, 0.01) and settings.turn_rate_drift is None
    (tmp_path / "lines.txt").write_text(
        SETTINGS.replace("turn-rate-drift none", "turn-rate-drift 0.03 0.02 0.01 0.1"))
    assert ordavex.read_settings(tmp_path / "lines.txt").turn_rate_drift == (0.03, 0.02, 0.01, 0.1)
    assert tuple(settings.prior) == (-2, 6, -6, 4, -3.2, 3.2) and settings.recovery is False
    assert settings.start_boxes == 1


def test_landmark_file_faults_carry_file_and_line(tmp_path):
    (tmp_path / "run.txt").write_text(SCENARIO.replace("measurement 1.0 8", "measurement 1.0 17"))
    with pytest.raises(ordavex.InputError) as caught:
        ordavex.read_scenario(tmp_path / "run.txt")
    assert (caught.value.line, caught.value.fault) == (8, "unknown landmark 17")
    (tmp_path / "settings.txt").write_text(SETTINGS.replace("q 0", "q 5"))
    with pytest.raises(ordavex.InputError) as caught:
        ordavex.read_settings(tmp_path / "settings.txt")
    assert caught.value.file == str(tmp_path / "settings.txt") and "q" in caught.value.fault


@pytest.fixture()
def landmark_files(tmp_path):
    """The shipped drive and its settings, and the small fixture above (a step rate, one truth
    record, and the one step that estimates comes out empty), in a scratch folder."""
    shutil.copy(DATA_DIR / "landmark-drive.txt", tmp_path / "drive.txt")
    shutil.copy(DATA_DIR / "landmark-drive-settings.txt", tmp_path / "drive-settings.txt")
    (tmp_path / "small.txt").write_text(SCENARIO)
    (tmp_path / "small-settings.txt").write_text(SETTINGS)
    return tmp_path


RUN_CASES = [("drive", "reference", 1), ("drive", "rigorous", 3), ("small", "reference", 2),
             ("small", "rigorous", 1)]


@pytest.mark.parametrize("name,arithmetic,threads", RUN_CASES,
                         ids=[f"{n}-{a}-{t}" for n, a, t in RUN_CASES])
def test_landmark_run_gives_the_runner_files(cli, landmark_files, name, arithmetic, threads):
    done = run_cli(cli, "run", f"{name}.txt", "--settings", f"{name}-settings.txt", "--no-draw",
                   "--arithmetic", arithmetic, "--trace", "trace.csv", "--stats", "stats.json",
                   "--detail", "detail.csv", cwd=landmark_files)
    assert done.returncode == 0, done.stderr
    # Other paving threads than the runner's one: the results must not depend on them.
    result = ordavex.run(landmark_files / f"{name}.txt", landmark_files / f"{name}-settings.txt",
                         arithmetic=arithmetic, threads=threads)
    assert result.model == "landmarks" and result.arithmetic == arithmetic
    assert result.trace_csv() == (landmark_files / "trace.csv").read_text()
    assert result.detail_csv() == (landmark_files / "detail.csv").read_text()
    assert result.statistics_json() == (landmark_files / "stats.json").read_text()
    assert result.statistics == json.loads((landmark_files / "stats.json").read_text())

    # The arrays hold the very numbers the CSV text reads back to.
    trace = _tables.columns(result.trace_csv())
    for field in result.trace.dtype.names:
        want = trace[field]
        if field == "contains":
            want = np.where(np.isnan(want), -1, want)
        np.testing.assert_array_equal(result.trace[field], want, err_msg=field)
    detail = _tables.columns(result.detail_csv())
    for field in result.detail.dtype.names:
        np.testing.assert_array_equal(result.detail[field], np.nan_to_num(detail[field]),
                                      err_msg=field)
    assert len(result.trace) == result.statistics["steps"]


def test_landmark_rejections_add_up_to_the_statistics(landmark_files):
    result = ordavex.run(landmark_files / "drive.txt", landmark_files / "drive-settings.txt")
    r = result.rejections
    known = r[r["outlier"] >= 0]
    outlier, rejected = known["outlier"] == 1, known["rejected"]
    counts = result.statistics["rejection"]
    assert counts["tp"] > 0 and counts["tn"] > 0
    assert int(np.sum(outlier & rejected)) == counts["tp"]
    assert int(np.sum(~outlier & rejected)) == counts["fp"]
    assert int(np.sum(outlier & ~rejected)) == counts["fn"]
    assert int(np.sum(~outlier & ~rejected)) == counts["tn"]
    # Every step with an estimate lists its window, m measurements ending at the step's.
    estimated = result.detail[~np.isnan(result.trace["x_inf"])]
    m = result.settings.m
    assert len(r) == m * len(estimated)
    np.testing.assert_array_equal(r["index"][m - 1 :: m], estimated["window_end"] - 1)
    np.testing.assert_array_equal(r["k"][::m], estimated["k"])
    scenario = result.scenario
    np.testing.assert_array_equal(r["range"], scenario.measurements["range"][r["index"]])


@pytest.mark.parametrize("arithmetic", ["reference", "rigorous"])
def test_landmark_observer_steps_are_those_of_run(landmark_files, arithmetic):
    scenario = ordavex.read_scenario(landmark_files / "drive.txt")
    settings = ordavex.read_settings(landmark_files / "drive-settings.txt")
    whole = ordavex.run(scenario, settings, arithmetic=arithmetic)
    observer = ordavex.Observer(scenario, settings, arithmetic=arithmetic, threads=2)
    assert observer.steps == len(whole.trace) and observer.state.is_empty
    steps = list(observer)
    assert [s.trace_row for s in steps] == whole.trace_csv().splitlines()[1:]
    assert [s.detail_row for s in steps] == whole.detail_csv().splitlines()[1:]
    assert observer.done and observer.step() is None
    assert observer.statistics() == whole.statistics

    # A step that rejects an outlier: the estimate is the hull of the kept boxes, the window the
    # run's, and the rejected measurements among those the truth puts outside their bounds.
    step = next(s for s in steps if len(s.rejected) > 0 and len(s.kept) > 1)
    assert isinstance(step, ordavex.LandmarkStep) and step.estimated
    assert ordavex.hull(step.kept) == step.estimate
    assert len(step.estimate) == 3 and step.estimate.arithmetic == arithmetic
    whole_window = whole.rejections[whole.rejections["k"] == step.k]
    np.testing.assert_array_equal(step.window, whole_window)
    assert set(step.rejected.tolist()) <= set(step.window["index"].tolist())
    assert np.any(step.window["outlier"][step.window["rejected"]] == 1)
    assert step.contains is True and len(step.truth) == 3
    assert 0 < step.contractions and step.start_boxes == settings.start_boxes
    # Before its first estimate, a step has no box and no rejection.
    first = steps[0]
    assert first.estimate is None and first.kept == [] and first.contains is None
    assert observer.state == steps[-1].estimate


def test_landmark_settings_changed_in_python(landmark_files):
    settings = ordavex.read_settings(landmark_files / "drive-settings.txt")
    settings.q = 0
    settings.bisection_limit = 10
    tight = ordavex.run(landmark_files / "drive.txt", settings)
    (landmark_files / "tight.txt").write_text(
        (landmark_files / "drive-settings.txt").read_text()
        .replace("\nq 3\n", "\nq 0\n").replace("bisection-limit 40", "bisection-limit 10"))
    assert tight.trace_csv() == ordavex.run(landmark_files / "drive.txt",
                                            landmark_files / "tight.txt").trace_csv()
    settings.q = settings.m
    with pytest.raises(ValueError, match=r"drive\.txt with .*drive-settings\.txt: the settings "
                                         r"cannot be used: q: "):
        ordavex.run(landmark_files / "drive.txt", settings)
    with pytest.raises(ValueError, match=r"drive\.txt with .*: the settings cannot be used: q"):
        ordavex.Observer(landmark_files / "drive.txt", settings)


MIXED_CASES = {
    "landmark-scenario": ("drive.txt", "observer.txt",
                          "is a landmark scenario and takes landmark settings, not reference"),
    "reference-scenario": ("data1.txt", "drive-settings.txt",
                           "is a reference scenario and takes reference settings, not landmark"),
}


@pytest.mark.parametrize("scenario,settings,message", MIXED_CASES.values(), ids=MIXED_CASES.keys())
def test_the_two_models_are_not_mixed(landmark_files, scenario, settings, message):
    for name in ("data1.txt", "observer.txt"):
        shutil.copy(DATA_DIR / name, landmark_files / name)
    for call in (ordavex.run, ordavex.Observer):
        with pytest.raises(ValueError, match=message):
            call(landmark_files / scenario, landmark_files / settings)


def test_landmark_run_refuses_what_it_cannot_do(landmark_files):
    scenario, settings = landmark_files / "drive.txt", landmark_files / "drive-settings.txt"
    for call in (ordavex.run, ordavex.Observer):
        with pytest.raises(ValueError, match="window_noise is for the reference model"):
            call(scenario, settings, window_noise=True)
        with pytest.raises(ValueError, match='arithmetic must be "reference" or "rigorous"'):
            call(scenario, settings, arithmetic="exact")
        with pytest.raises(ValueError, match="threads must be 0"):
            call(scenario, settings, threads=-1)
    with pytest.raises(ValueError, match="landmark model's campaigns are not in this build"):
        ordavex.campaign(settings=settings, steps=50)
