"""Every robot of the shared MRCLAM dataset 6, imported and estimated with data/mrclam.txt in both
arithmetics (ordavex-cli, given as the first argument): the truth inside the estimate at every
step before the first window with more than q outliers by the ground truth, at 99 % or more of
the estimated steps, and each mean width narrower than the prior box. The dataset is found as
for check_mrclam_settings.py; without it the test exits 77 (skipped) with a message. Prints each
run's figures."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_mrclam_settings as shared  # noqa: E402

ROBOTS = (1, 2, 3, 4, 5)
ARITHMETICS = ("reference", "rigorous")
LEAST_CONTAINED = 0.99


def read_prior(settings):
    with open(settings) as f:
        for line in f:
            fields = line.split()
            if fields and fields[0] == "prior":
                values = [float(v) for v in fields[1:7]]
                return {"x": values[1] - values[0], "y": values[3] - values[2],
                        "theta": values[5] - values[4]}
    sys.exit("%s: no prior" % settings)


def faults_of(stats, prior):
    faults = []
    if stats["estimated"] == 0:
        faults.append("no step estimated")
    if stats["guarantee_contained"] != stats["guarantee_steps"]:
        faults.append("truth lost before the first window over q: %d of %d steps hold it"
                      % (stats["guarantee_contained"], stats["guarantee_steps"]))
    if stats["contained"] < LEAST_CONTAINED * stats["estimated"]:
        faults.append("truth inside at %d of %d estimated steps, below %g %%"
                      % (stats["contained"], stats["estimated"], 100 * LEAST_CONTAINED))
    for key, width in prior.items():
        if not stats["mean_width"][key] < width:
            faults.append("mean width of %s %.3f not below the prior's %.3f"
                          % (key, stats["mean_width"][key], width))
    return faults


def main():
    cli = sys.argv[1]
    given = shared.shared_dataset()
    if given is None:
        print("skipped: no MRCLAM dataset 6 (set ORDAVEX_MRCLAM_DATA to its folder or to "
              "mrclam6.tar.xz, or put the archive in ../shared/data beside the source tree)")
        return shared.SKIPPED
    settings = os.path.join(shared.SOURCE, "data", "mrclam.txt")
    prior = read_prior(settings)
    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        folder = shared.dataset_folder(given, os.path.join(scratch, "data"))
        for robot in ROBOTS:
            scenario = os.path.join(scratch, "robot%d.txt" % robot)
            subprocess.run([cli, "import", "mrclam", folder, "--robot", str(robot), "--output",
                            scenario], check=True, capture_output=True)
            for arithmetic in ARITHMETICS:
                stats_file = os.path.join(scratch, "stats.json")
                subprocess.run([cli, "run", scenario, "--settings", settings, "--no-draw",
                                "--threads", "1", "--arithmetic", arithmetic, "--stats",
                                stats_file, "--out", scratch], check=True, capture_output=True)
                with open(stats_file) as f:
                    stats = json.load(f)
                w = stats["mean_width"]
                print("robot %d %-9s: %d estimated, %d contained, %d over q, guarantee %d of %d, "
                      "mean width x %.3f y %.3f theta %.3f"
                      % (robot, arithmetic, stats["estimated"], stats["contained"],
                         stats["over_q_windows"], stats["guarantee_contained"],
                         stats["guarantee_steps"], w["x"], w["y"], w["theta"]))
                for fault in faults_of(stats, prior):
                    print("  FAULT: robot %d, %s: %s" % (robot, arithmetic, fault))
                    failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
