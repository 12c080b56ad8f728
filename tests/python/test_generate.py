"""generate() makes the command's file, and the scenario the runner reads back from it."""

import numpy as np
import pytest

import ordavex
from conftest import run_cli

CASES = {
    "defaults": ({"steps": 120}, ["--steps", "120"]),
    "bursts": (
        {"shape": "zigzag", "steps": 80, "outlier_rate": 0.2, "burst_length": 3, "seed": 7,
         "noise": 0.5, "reference": "gated-ekf", "landmark": (3.5, -2), "notes": ["a note"]},
        ["--shape", "zigzag", "--steps", "80", "--outlier-rate", "0.2", "--burst-length", "3",
         "--seed", "7", "--noise", "0.5", "--reference", "gated-ekf", "--landmark", "3.5", "-2",
         "--note", "a note"],
    ),
    "drift": ({"steps": 90, "noise_model": "drift", "seed": 2},
              ["--steps", "90", "--noise-model", "drift", "--seed", "2"]),
}


@pytest.mark.parametrize("options,flags", CASES.values(), ids=CASES.keys())
def test_generate_writes_the_commands_file(cli, tmp_path, options, flags):
    done = run_cli(cli, "generate", *flags, "-o", "cli.txt", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    scenario = ordavex.generate(tmp_path / "python.txt", **options)
    assert (tmp_path / "python.txt").read_bytes() == (tmp_path / "cli.txt").read_bytes()

    read = ordavex.read_scenario(tmp_path / "cli.txt")
    in_memory = ordavex.generate(**options)
    assert in_memory.source == "<generated>" and scenario.source == str(tmp_path / "python.txt")
    assert read.steps == options["steps"] and read.record_count == options["steps"] + 3
    for name in ("time", "u1", "u2", "x", "y", "heading", "speed", "bearing", "true_heading",
                 "true_speed", "ref_x", "ref_y", "outlier"):
        np.testing.assert_array_equal(getattr(in_memory, name), getattr(read, name), err_msg=name)
    assert in_memory.landmark == read.landmark and in_memory.dt == read.dt
    # Runs of the file and of the scenario in memory are the same run.
    settings = ordavex.Settings(m=10, q=3, bisection_limit=3,
                                initial_bounds=(0, 20, -9, 19, -4.7, 1.6, 0.5, 2.5))
    assert ordavex.run(in_memory, settings).trace_csv() == ordavex.run(read, settings).trace_csv()


def test_generated_outliers_follow_the_rate():
    scenario = ordavex.generate(steps=4000, outlier_rate=0.25, seed=11)
    share = scenario.outlier[1:-2].mean()
    assert 0.2 < share < 0.3
    assert ordavex.generate(steps=200, outlier_rate=0.0).outlier.sum() == 0


def test_generate_reports_a_file_it_cannot_write(tmp_path):
    with pytest.raises(ValueError, match="cannot"):
        ordavex.generate(tmp_path / "missing" / "folder" / "x.txt", steps=10)
