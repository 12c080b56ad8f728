"""Ctrl-C during a long call: KeyboardInterrupt soon after, and a module that still works."""

import os
import subprocess
import sys
import textwrap

import pytest

from conftest import DATA_DIR

# Run in a child process that sends itself SIGINT while the call is under way.
CHILD = textwrap.dedent(
    """
    import os, signal, sys, threading, time
    import ordavex

    settings = ordavex.read_settings(sys.argv[1])
    small = ordavex.generate(steps=80, seed=5)
    before = ordavex.run(small, settings).trace_csv()
    long = ordavex.generate(steps=40000, seed=2)

    def interrupted(call):
        threading.Timer(0.4, os.kill, (os.getpid(), signal.SIGINT)).start()
        started = time.monotonic()
        try:
            call()
        except KeyboardInterrupt:
            return time.monotonic() - started
        raise SystemExit("the call ended without KeyboardInterrupt")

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
