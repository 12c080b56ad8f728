"""The notebook in docs/ executes from top to bottom, so it cannot rot."""

import importlib.util
import os
import subprocess
import sys

import pathlib

import pytest

import ordavex
from conftest import SOURCE_DIR


def test_notebook_executes(tmp_path):
    if importlib.util.find_spec("nbconvert") is None or importlib.util.find_spec("ipykernel") is None:
        pytest.skip("jupyter nbconvert is not installed (Debian: jupyter-nbconvert, python3-ipykernel)")
    notebook = SOURCE_DIR / "docs" / "ordavex.ipynb"
    # The kernel imports the package this test imports, wherever the test runs from.
    package = pathlib.Path(ordavex.__file__).resolve().parents[1]
    env = dict(os.environ, ORDAVEX_DATA=str(SOURCE_DIR / "data"), ORDAVEX_FIGURES=str(tmp_path),
               PYTHONPATH=os.pathsep.join([str(package), os.environ.get("PYTHONPATH", "")]))
    done = subprocess.run(
        [sys.executable, "-m", "nbconvert", "--to", "notebook", "--execute",
         "--ExecutePreprocessor.timeout=240", "--output-dir", str(tmp_path), str(notebook)],
        capture_output=True, text=True, env=env, cwd=tmp_path, check=False)
    assert done.returncode == 0, done.stderr[-4000:]
    for figure in ("ordavex-intervals.png", "ordavex-paving.png", "ordavex-campaign.png",
                   "ordavex-landmarks.png"):
        assert (tmp_path / figure).stat().st_size > 10000, figure
