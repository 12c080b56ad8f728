"""The landmark model's files through read_scenario() and read_settings()."""

import numpy as np
import pytest

import ordavex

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
    assert tuple(settings.prior) == (-2, 6, -6, 4, -3.2, 3.2) and settings.recovery is False
    with pytest.raises(ValueError, match="landmark model's estimator is not in this build"):
        ordavex.run(scenario, settings)


def test_landmark_file_faults_carry_file_and_line(tmp_path):
    (tmp_path / "run.txt").write_text(SCENARIO.replace("measurement 1.0 8", "measurement 1.0 17"))
    with pytest.raises(ordavex.InputError) as caught:
        ordavex.read_scenario(tmp_path / "run.txt")
    assert (caught.value.line, caught.value.fault) == (8, "unknown landmark 17")
    (tmp_path / "settings.txt").write_text(SETTINGS.replace("q 0", "q 5"))
    with pytest.raises(ordavex.InputError) as caught:
        ordavex.read_settings(tmp_path / "settings.txt")
    assert caught.value.file == str(tmp_path / "settings.txt") and "q" in caught.value.fault
