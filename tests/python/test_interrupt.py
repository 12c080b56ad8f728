"""Ctrl-C during a long call: KeyboardInterrupt soon after, and a module that still works."""

import os
import subprocess
import sys
import textwrap

import pytest

from conftest import DATA_DIR

# Run in a child process that sends itself SIGINT while the call is under way.
INTERRUPTED = textwrap.dedent(
    """
    import os, signal, sys, threading, time
    import ordavex

    def interrupted(call):
        threading.Timer(0.4, os.kill, (os.getpid(), signal.SIGINT)).start()
        started = time.monotonic()
        try:
            call()
        except KeyboardInterrupt:
            return time.monotonic() - started
        raise SystemExit("the call ended without KeyboardInterrupt")
    """
)

CHILD = INTERRUPTED + textwrap.dedent(
    """
    settings = ordavex.read_settings(sys.argv[1])
    small = ordavex.generate(steps=80, seed=5)
    before = ordavex.run(small, settings).trace_csv()
    long = ordavex.generate(steps=40000, seed=2)

    took = interrupted(lambda: ordavex.run(long, settings, threads=int(sys.argv[2])))
    assert took < 3, took
    observer = ordavex.Observer(long, settings)
    took = interrupted(lambda: observer.run_to(long.steps))
    assert took < 3 and 0 < observer.k < long.steps, (took, observer.k)
    k = observer.k
    observer.step()
    assert observer.k == k + 1
    # Nothing is left in a bad state: the same small run gives the same trace.
    assert ordavex.run(small, settings).trace_csv() == before
    out = sys.argv[3]
    took = interrupted(lambda: ordavex.campaign(steps=3000, seeds="1-400", jobs=2,
                                                settings=settings, out=out))
    assert took < 10, took
    done = open(os.path.join(out, "runs.csv")).read().count("\\n") - 1
    assert 0 < done < 400, done
    print("ok", done)
    """
)


@pytest.mark.parametrize("threads", [1, 3])
def test_ctrl_c_raises_keyboard_interrupt_and_keeps_the_module_usable(tmp_path, threads):
    done = subprocess.run(
        [sys.executable, "-c", CHILD, str(DATA_DIR / "observer.txt"), str(threads),
         str(tmp_path / "campaign")],
        capture_output=True, text=True, timeout=120, env=os.environ.copy(), check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout.startswith("ok")


# A robot standing at the origin among four landmarks, measuring one every 0.1 s: 60000 steps,
# some seconds of estimation.
LANDMARK_CHILD = INTERRUPTED + textwrap.dedent(
    """
    import math
    folder = sys.argv[1]
    marks = [(1, 10, 0), (2, 0, 10), (3, -10, 0), (4, 0, -10)]
    lines = ["ordavex landmark scenario 1", "command 0 0 0", "truth 0 0 0 0"]
    lines += [f"landmark {i} {x} {y}" for i, x, y in marks]
    for j in range(60000):
        i, x, y = marks[j % 4]
        lines.append(f"measurement {0.1 * (j + 1)!r} {i} {math.hypot(x, y)!r} {math.atan2(y, x)!r}")
    with open(os.path.join(folder, "long.txt"), "w") as f:
        f.write("\\n".join(lines) + "\\n")
    settings = ordavex.read_settings(sys.argv[2])
    long = ordavex.read_scenario(os.path.join(folder, "long.txt"))
    small = ordavex.read_scenario(sys.argv[3])
    before = ordavex.run(small, settings).trace_csv()

    took = interrupted(lambda: ordavex.run(long, settings, threads=int(sys.argv[4])))
    assert took < 3, took
    observer = ordavex.Observer(long, settings)
    took = interrupted(lambda: observer.run_to(long.measurements.size))
    assert took < 3 and 0 < observer.k < observer.steps, (took, observer.k)
    k = observer.k
    observer.step()
    assert observer.k == k + 1
    assert ordavex.run(small, settings).trace_csv() == before
    print("ok", k)
    """
)


@pytest.mark.parametrize("threads", [1, 3])
def test_ctrl_c_stops_a_landmark_run(tmp_path, threads):
    done = subprocess.run(
        [sys.executable, "-c", LANDMARK_CHILD, str(tmp_path),
         str(DATA_DIR / "landmark-drive-settings.txt"), str(DATA_DIR / "landmark-drive.txt"),
         str(threads)],
        capture_output=True, text=True, timeout=120, env=os.environ.copy(), check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout.startswith("ok")
