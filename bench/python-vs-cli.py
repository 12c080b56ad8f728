#!/usr/bin/env python3
"""Times ordavex.run() from Python against `ordavex-cli run` on the same replays, interleaved.

For each shipped scenario (the three of the reference model and the landmark model's drive) and
round, in alternating order:
- cli: the whole process `ordavex-cli run N --no-draw --threads 1 --trace --stats --detail`
  (for the drive: `run landmark-drive.txt --settings landmark-drive-settings.txt ...`; its
  start, the reading of the files, the run and the three files written);
- python: in this process, ordavex.run() on the same files with threads=1 and the same three
  files written from its result: the call as a notebook makes it, net of the interpreter's start
  and of `import ordavex`, which a session pays once;
- python-process (with --process): a fresh `python3 -c "import ordavex; ..."` doing the same,
  interpreter start and import included.
Prints the median wall time of each and the ratio to the CLI. The shipped data/ is copied to a
scratch folder; nothing in the source tree is written.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python-vs-cli.py \\
        [--rounds R] [--bin DIR] [--cpu C] [--process] [--arithmetic A]
"""

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import ordavex

ROOT = pathlib.Path(__file__).resolve().parents[1]

# What each row runs: the scenario and the settings files.
CASES = {
    "1": ("data1.txt", "observer.txt"),
    "2": ("data2.txt", "observer.txt"),
    "3": ("data3.txt", "observer.txt"),
    "landmarks": ("landmark-drive.txt", "landmark-drive-settings.txt"),
}

CHILD = """
import sys, ordavex
r = ordavex.run(sys.argv[1], sys.argv[2], arithmetic=sys.argv[3], threads=1)
open("py-trace.csv", "w").write(r.trace_csv())
open("py-detail.csv", "w").write(r.detail_csv())
open("py-stats.json", "w").write(r.statistics_json())
"""


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--bin", default=str(ROOT / "build/release/bin"))
    parser.add_argument("--cpu", help="pin everything to this CPU (taskset)")
    parser.add_argument("--process", action="store_true", help="also time a fresh interpreter")
    parser.add_argument("--arithmetic", default="reference")
    args = parser.parse_args()
    cli = pathlib.Path(args.bin) / "ordavex-cli"
    if not cli.exists():
        print(f"python-vs-cli: no ordavex-cli in {args.bin} (build the release preset)", file=sys.stderr)
        return 1
    if args.cpu is not None:
        os.sched_setaffinity(0, {int(args.cpu)})
    work = pathlib.Path(tempfile.mkdtemp(prefix="ordavex-bench-"))
    try:
        for name in {file for case in CASES.values() for file in case}:
            shutil.copy(ROOT / "data" / name, work / name)
        os.chdir(work)
        # The fresh interpreter imports the same package as this one.
        child_env = dict(os.environ,
                         PYTHONPATH=str(pathlib.Path(ordavex.__file__).resolve().parents[1]))

        def time_cli(case: str) -> float:
            scenario, settings = CASES[case]
            # The reference scenarios by their number, as the runner's own benchmark gives them.
            given = [case] if case.isdigit() else [scenario, "--settings", settings]
            started = time.perf_counter()
            subprocess.run([str(cli), "run", *given, "--no-draw", "--threads", "1",
                            "--arithmetic", args.arithmetic, "--trace", "cli-trace.csv",
                            "--stats", "cli-stats.json", "--detail", "cli-detail.csv"],
                           check=True, stdout=subprocess.DEVNULL)
            return time.perf_counter() - started

        def time_python(case: str) -> float:
            started = time.perf_counter()
            r = ordavex.run(*CASES[case], arithmetic=args.arithmetic, threads=1)
            with open("py-trace.csv", "w") as f:
                f.write(r.trace_csv())
            with open("py-detail.csv", "w") as f:
                f.write(r.detail_csv())
            with open("py-stats.json", "w") as f:
                f.write(r.statistics_json())
            return time.perf_counter() - started

        def time_process(case: str) -> float:
            started = time.perf_counter()
            subprocess.run([sys.executable, "-c", CHILD, *CASES[case], args.arithmetic],
                           check=True, env=child_env)
            return time.perf_counter() - started

        kinds = {"cli": time_cli, "python": time_python}
        if args.process:
            kinds["python-process"] = time_process
        print(f"{'scenario':>9} " + " ".join(f"{k:>15}" for k in kinds) + "   python/cli"
              + ("   process/cli" if args.process else ""))
        for n in CASES:
            times = {k: [] for k in kinds}
            for warm in kinds.values():
                warm(n)
            for r in range(args.rounds):
                order = list(kinds) if r % 2 == 0 else list(reversed(kinds))
                for k in order:
                    times[k].append(kinds[k](n))
            for a, b in (("cli-trace.csv", "py-trace.csv"), ("cli-detail.csv", "py-detail.csv"),
                         ("cli-stats.json", "py-stats.json")):
                if (work / a).read_bytes() != (work / b).read_bytes():
                    print(f"python-vs-cli: {a} and {b} differ", file=sys.stderr)
                    return 1
            med = {k: statistics.median(v) for k, v in times.items()}
            line = f"{n:>9} " + " ".join(f"{med[k] * 1000:12.1f} ms" for k in kinds)
            line += f"   {med['python'] / med['cli']:10.3f}"
            if args.process:
                line += f"   {med['python-process'] / med['cli']:11.3f}"
            print(line, flush=True)
    finally:
        os.chdir(ROOT)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
