"""Bad input gets the loaders' and the options' messages, as Python exceptions."""

import pytest

import ordavex
from conftest import run_cli

SETTINGS_CASES = {
    "missing-value": ("20\n8\n0\n5\n0\n20\n-9\n", None, "the file ends after"),
    "not-an-integer": ("20\nabc\n0\n5\n0\n20\n-9\n19\n-4.7\n-1.6\n0.5\n2.5\n", 2,
                       "expected an integer for q"),
    "q-not-below-m": ("% comment\n5\n8\n0\n5\n0\n20\n-9\n19\n-4.7\n-1.6\n0.5\n2.5\n", 3,
                      "q must be less than m (5), is 8"),
    "infinite-bound": ("20\n8\n0\n5\n0\ninf\n-9\n19\n-4.7\n-1.6\n0.5\n2.5\n", 6,
                       "is not a finite number"),
}


@pytest.mark.parametrize("text,line,fault", SETTINGS_CASES.values(), ids=SETTINGS_CASES.keys())
def test_settings_errors_carry_the_runners_message(cli, shipped, text, line, fault):
    path = shipped / "observer.txt"
    path.write_text(text)
    with pytest.raises(ordavex.InputError) as caught:
        ordavex.read_settings(path)
    error = caught.value
    assert error.file == str(path)
    assert error.line == line
    assert fault in error.fault
    assert isinstance(error, ValueError)
    # The runner says the same, after its name.
    done = run_cli(cli, "run", "1", "--no-draw", cwd=shipped)
    assert done.returncode == 1
    assert done.stderr.strip().endswith(str(error).replace(str(path), "observer.txt"))
    assert str(error).startswith(f"{path}:{line}: " if line else f"{path}: ")


def test_scenario_errors_name_file_and_line(shipped):
    path = shipped / "bad.txt"
    path.write_text("0.1 5 5\n0\n0\n0\nnope\n")
    with pytest.raises(ordavex.InputError) as caught:
        ordavex.read_scenario(path)
    assert (caught.value.file, caught.value.line) == (str(path), 5)
    assert "expected a number" in caught.value.fault and "nope" in caught.value.fault

    with pytest.raises(ordavex.InputError) as caught:
        ordavex.run(shipped / "missing.txt", shipped / "observer.txt")
    assert caught.value.line is None
    assert caught.value.fault == "cannot open the scenario file"


GENERATE_CASES = {
    "shape": ({"shape": "circle"}, ["--shape", "circle"]),
    "steps": ({"steps": 0}, ["--steps", "0"]),
    "outlier-rate": ({"outlier_rate": 1.5}, ["--outlier-rate", "1.5"]),
    "note": ({"notes": ["it's"]}, ["--note", "it's"]),
}


@pytest.mark.parametrize("options,flags", GENERATE_CASES.values(), ids=GENERATE_CASES.keys())
def test_generate_refuses_what_the_command_refuses(cli, tmp_path, options, flags):
    with pytest.raises(ordavex.OptionError) as caught:
        ordavex.generate(**options)
    done = run_cli(cli, "generate", *flags, "-o", "x.txt", cwd=tmp_path)
    assert done.returncode == 2
    assert done.stderr == f"generate: {caught.value}\n"
    with pytest.raises(ordavex.OptionError, match=r"seed must lie in \[0, 2\^64\)"):
        ordavex.generate(seed=-1)


def test_values_the_settings_check_refuses(shipped):
    with pytest.raises(ValueError, match=r"q \(tolerated outliers\): q must be less than m"):
        ordavex.Settings(m=4, q=4, bisection_limit=5, initial_bounds=(0, 20, -9, 19, -4.7, -1.6, 0.5, 2.5))
    settings = ordavex.read_settings(shipped / "observer.txt")
    settings.m = 0
    with pytest.raises(ValueError, match="m must be at least 1, is 0"):
        ordavex.run(shipped / "data1.txt", settings)
    with pytest.raises(ValueError, match='arithmetic must be "reference" or "rigorous"'):
        ordavex.run(shipped / "data1.txt", shipped / "observer.txt", arithmetic="exact")
    with pytest.raises(ValueError, match="threads must be 0"):
        ordavex.Observer(shipped / "data1.txt", shipped / "observer.txt", threads=-2)


@pytest.mark.parametrize(
    "options,message",
    [
        ({"q": [25]}, "no combination of the options can run: m 20, q 25"),
        ({"seeds": "5-1"}, '--seeds: the range "5-1" runs backwards'),
        ({"outlier_rate": ["x"]}, '--outlier-rate: "x" is not a finite number'),
        ({"arithmetic": "exact"}, "--arithmetic"),
        ({"outlier_model": "sideways"}, '--outlier-model: "sideways" is none of'),
        ({"filter_start": "middle"}, '--filter-start: "middle" is neither prior nor truth'),
        ({"particles": 0}, "--particles: 0 is not between 1 and 100000"),
    ],
    ids=["refused", "seeds", "rate", "arithmetic", "outlier-model", "filter-start", "particles"],
)
def test_campaign_refuses_what_the_command_refuses(shipped, options, message):
    with pytest.raises(ordavex.OptionError) as caught:
        ordavex.campaign(settings=shipped / "observer.txt", steps=50, **options)
    assert message in str(caught.value)
