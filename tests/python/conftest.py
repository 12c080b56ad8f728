"""What the module's tests share: the runner to compare with and the shipped data."""

import os
import pathlib
import shutil
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("ORDAVEX_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
DATA_DIR = SOURCE_DIR / "data"


@pytest.fixture(scope="session")
def cli() -> str:
    """The ordavex-cli of the same build."""
    path = os.environ.get("ORDAVEX_CLI") or shutil.which("ordavex-cli")
    if not path:
        pytest.fail("ORDAVEX_CLI does not name the runner of this build")
    return path


@pytest.fixture()
def shipped(tmp_path: pathlib.Path) -> pathlib.Path:
    """A scratch folder with the shipped scenarios and settings."""
    for name in ("data1.txt", "data2.txt", "data3.txt", "observer.txt"):
        shutil.copy(DATA_DIR / name, tmp_path / name)
    return tmp_path


def run_cli(cli: str, *args: str, cwd: pathlib.Path) -> subprocess.CompletedProcess:
    return subprocess.run([cli, *args], cwd=cwd, capture_output=True, text=True, check=False)
