"""campaign() runs the command's campaign: the same runs.csv and summary.csv, resumable."""

import pytest

import ordavex
from conftest import DATA_DIR, run_cli


def test_campaign_equals_the_command(cli, shipped):
    done = run_cli(cli, "campaign", "--steps", "150", "--outlier-rate", "0.05,0.3", "--q", "4,8",
                   "--seeds", "1-3", "--jobs", "3", "--no-plots", "--out", "cli", cwd=shipped)
    assert done.returncode == 0, done.stderr
    seen = []
    result = ordavex.campaign(steps=150, outlier_rate=[0.05, 0.3], q=[4, 8], seeds=range(1, 4),
                              settings=shipped / "observer.txt", jobs=2, out=shipped / "python",
                              progress=lambda finished, total: seen.append((finished, total)))
    for name in ("runs.csv", "summary.csv"):
        assert (shipped / "python" / name).read_text() == (shipped / "cli" / name).read_text()
    assert result.runs_csv == (shipped / "cli" / "runs.csv").read_text()
    assert result.summary_csv == (shipped / "cli" / "summary.csv").read_text()
    assert (result.finished, result.total) == (12, 12) and seen[-1] == (12, 12)
    assert list(result.runs["seed"]) == [1, 2, 3] * 4
    assert list(result.summary["q"]) == [4, 8, 4, 8]
    assert result.runs["shape"][0] == "loop"
    assert result.summary["containment_mean"].shape == (4,)

    # The command's folder is the same campaign: the module resumes it with nothing to do.
    again = ordavex.campaign(steps=150, outlier_rate=[0.05, 0.3], q=[4, 8], seeds="1-3",
                             settings=shipped / "observer.txt", out=shipped / "cli")
    assert again.finished_before == 12 and again.runs_csv == result.runs_csv
    # Another campaign in that folder is refused, naming what differs.
    with pytest.raises(ordavex.OptionError, match="seeds"):
        ordavex.campaign(steps=150, outlier_rate=[0.05, 0.3], q=[4, 8], seeds="1-4",
                         settings=shipped / "observer.txt", out=shipped / "cli")


def test_campaign_in_a_scratch_folder_with_settings_values(shipped):
    settings = ordavex.read_settings(shipped / "observer.txt")
    result = ordavex.campaign(steps=60, m=[10, 12], q=3, seeds=[4, 9], settings=settings,
                              arithmetic="rigorous")
    assert result.out is None and result.total == 4
    assert list(result.runs["m"]) == [10, 10, 12, 12]
    assert result.refused == []


def test_campaign_with_the_windows_noise_equals_the_command(cli, shipped):
    flags = ["--steps", "120", "--seeds", "1-2", "--noise-model", "drift"]
    for folder, noise in (("cli-noise", ["--window-noise"]), ("cli-plain", [])):
        done = run_cli(cli, "campaign", *flags, *noise, "--jobs", "2", "--no-plots", "--out",
                       folder, cwd=shipped)
        assert done.returncode == 0, done.stderr
    options = dict(steps=120, seeds="1-2", noise_model="drift", settings=shipped / "observer.txt")
    noisy = ordavex.campaign(window_noise=True, **options)
    plain = ordavex.campaign(**options)
    assert noisy.runs_csv == (shipped / "cli-noise" / "runs.csv").read_text()
    assert plain.runs_csv == (shipped / "cli-plain" / "runs.csv").read_text()
    assert noisy.runs_csv != plain.runs_csv
    # The folder of one is not the other's campaign.
    with pytest.raises(ordavex.OptionError, match="window-noise"):
        ordavex.campaign(out=shipped / "cli-noise", **options)


LANDMARK_CAMPAIGNS = {
    "generated": (
        {"duration": 20, "q": [1, 3], "seeds": "1-2", "outlier_kinds": ["biased", "uniform+biased"],
         "settings": DATA_DIR / "landmarks.txt", "model": "landmarks"},
        ["--model", "landmarks", "--duration", "20", "--q", "1,3", "--seeds", "1-2",
         "--outlier-kinds", "biased,uniform+biased", "--settings", str(DATA_DIR / "landmarks.txt")],
    ),
    "files": (
        {"scenarios": [DATA_DIR / "landmark-drive.txt"], "bound_scale": [1, 1.5], "q": [2, 3],
         "settings": DATA_DIR / "landmark-drive-settings.txt", "arithmetic": "rigorous"},
        ["--scenarios", str(DATA_DIR / "landmark-drive.txt"), "--bound-scale", "1,1.5", "--q",
         "2,3", "--settings", str(DATA_DIR / "landmark-drive-settings.txt"), "--arithmetic",
         "rigorous"],
    ),
}


@pytest.mark.parametrize("options,flags", LANDMARK_CAMPAIGNS.values(), ids=LANDMARK_CAMPAIGNS.keys())
def test_landmark_campaign_equals_the_command(cli, tmp_path, options, flags):
    done = run_cli(cli, "campaign", *flags, "--jobs", "2", "--no-plots", "--out", "cli",
                   cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    result = ordavex.campaign(jobs=3, out=tmp_path / "python", **options)
    assert result.runs_csv == (tmp_path / "cli" / "runs.csv").read_text()
    assert result.summary_csv == (tmp_path / "cli" / "summary.csv").read_text()
    assert result.finished == result.total == len(result.runs_csv.splitlines()) - 1 >= 4
    assert "gated_ekf_mean_error_mean" in result.summary
    # The command's folder is the same campaign; a reference campaign there is refused.
    again = ordavex.campaign(out=tmp_path / "cli", **options)
    assert again.finished_before == result.total and again.runs_csv == result.runs_csv
    with pytest.raises(ordavex.OptionError):
        ordavex.campaign(steps=50, settings=DATA_DIR / "observer.txt", out=tmp_path / "cli")


@pytest.mark.parametrize(
    "options,message",
    [
        ({"model": "landmarks", "settings": DATA_DIR / "landmarks.txt", "steps": 50},
         "--steps is an option of the reference model"),
        ({"model": "landmarks", "settings": DATA_DIR / "landmarks.txt", "window_noise": True},
         "--window-noise"),
        ({"settings": DATA_DIR / "observer.txt", "duration": 20},
         "--duration is an option of --model landmarks, not of the reference model"),
        ({"model": "other", "settings": DATA_DIR / "observer.txt"}, "neither reference nor landmarks"),
    ],
    ids=["steps", "window-noise", "duration", "model"],
)
def test_campaign_options_of_the_other_model_are_refused(options, message):
    with pytest.raises(ordavex.OptionError, match=message):
        ordavex.campaign(seeds=1, **options)


def test_campaign_settings_of_the_other_model_are_refused():
    with pytest.raises(ValueError, match="the landmarks model takes landmark settings, not reference"):
        ordavex.campaign(model="landmarks", settings=DATA_DIR / "observer.txt")
    with pytest.raises(ValueError, match="the reference model takes reference settings, not landmark"):
        ordavex.campaign(model="reference", settings=DATA_DIR / "landmarks.txt")


def test_campaign_baseline_options_equal_the_command(cli, shipped):
    done = run_cli(cli, "campaign", "--steps", "120", "--outlier-model", "biased", "--burst-length",
                   "3", "--filter-start", "truth", "--particles", "50", "--seeds", "1-2",
                   "--no-plots", "--out", "cli", cwd=shipped)
    assert done.returncode == 0, done.stderr
    result = ordavex.campaign(steps=120, outlier_model="biased", burst_length=3,
                              filter_start="truth", particles=50, seeds="1-2",
                              settings=shipped / "observer.txt", out=shipped / "python")
    assert result.runs_csv == (shipped / "cli" / "runs.csv").read_text()
    assert result.summary["pf_inside_3sigma_lo"].shape == (1,)
