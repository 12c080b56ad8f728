"""The package: its version, docstrings and type stubs, and the plots."""

import ast
import inspect
import pathlib
import subprocess
import sys

import matplotlib
import numpy as np
import pytest

matplotlib.use("Agg")

import ordavex
import ordavex.plot
from conftest import DATA_DIR, SOURCE_DIR


def public(module):
    return {name: getattr(module, name) for name in module.__all__}


def test_version_is_the_projects():
    cmake = (SOURCE_DIR / "CMakeLists.txt").read_text()
    assert f"VERSION {ordavex.__version__} " in cmake
    done = subprocess.run([sys.executable, "-c", "import ordavex; print(ordavex.__version__)"],
                          capture_output=True, text=True, check=True)
    assert done.stdout.strip() == ordavex.__version__


def test_stubs_name_every_public_function_class_and_method():
    stub = ast.parse((pathlib.Path(ordavex.__file__).parent / "__init__.pyi").read_text())
    top = {}
    for node in stub.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            top.setdefault(node.name, node)
        elif isinstance(node, ast.AnnAssign):
            top[node.target.id] = node
        elif isinstance(node, ast.ImportFrom):
            top.update({a.asname or a.name: node for a in node.names})
    missing = [name for name in ordavex.__all__ if name not in top]
    assert not missing, f"the stubs lack {missing}"
    for name, value in public(ordavex).items():
        if inspect.isclass(value) and not issubclass(value, BaseException):
            declared = {n.name for n in top[name].body if isinstance(n, ast.FunctionDef)}
            declared |= {n.target.id for n in top[name].body if isinstance(n, ast.AnnAssign)}
            members = {m for m in vars(value) if not m.startswith("_")}
            assert members <= declared, f"{name}: the stubs lack {members - declared}"


def test_every_public_function_and_method_has_a_docstring():
    undocumented = []
    for name, value in list(public(ordavex).items()) + [
        (f"plot.{n}", f) for n, f in vars(ordavex.plot).items()
        if inspect.isfunction(f) and not n.startswith("_")
    ]:
        if callable(value) and not (value.__doc__ or "").strip():
            undocumented.append(name)
        if inspect.isclass(value):
            for member, attribute in vars(value).items():
                if not member.startswith("_") and callable(attribute) and not (attribute.__doc__ or "").strip():
                    undocumented.append(f"{name}.{member}")
    assert not undocumented


def test_plots_have_units_and_legends():
    settings = ordavex.read_settings(DATA_DIR / "observer.txt")
    result = ordavex.run(DATA_DIR / "data1.txt", settings)
    axes = ordavex.plot.intervals(result)
    assert [ax.get_ylabel() for ax in axes] == ["x (m)", "y (m)", "heading (rad)", "speed (m/s)"]
    assert axes[-1].get_xlabel() == "time (s)"
    assert [t.get_text() for t in axes[0].get_legend().get_texts()] == ["estimate (reference)", "truth"]
    step = ordavex.Observer(DATA_DIR / "data1.txt", settings).run_to(100)
    ax = ordavex.plot.paving(step, landmark=result.scenario.landmark)
    assert ax.get_xlabel() == "x (m)" and len(ax.patches) == len(step.kept) + 2
    campaign = ordavex.campaign(steps=60, outlier_rate=[0.1, 0.3], q=[4, 8], seeds="1-2",
                                settings=settings)
    ax = ordavex.plot.campaign_summary(campaign)
    assert ax.get_xlabel().startswith("outlier rate")
    assert [t.get_text() for t in ax.get_legend().get_texts()] == ["q = 4", "q = 8"]


def test_landmark_plots_have_units_and_legends():
    result = ordavex.run(DATA_DIR / "landmark-drive.txt", DATA_DIR / "landmark-drive-settings.txt")
    axes = ordavex.plot.intervals(result)
    assert [ax.get_ylabel() for ax in axes] == ["x (m)", "y (m)", "theta (rad)"]
    with pytest.raises(ValueError, match="no component 'speed'"):
        ordavex.plot.intervals(result, components=("x", "speed"))
    observer = ordavex.Observer(result.scenario, result.settings)
    step = next(s for s in observer if len(s.rejected) > 0)
    ax = ordavex.plot.landmark_scene(result, step)
    estimated = int(np.sum(~np.isnan(result.trace["x_inf"])))
    assert len(ax.patches) == estimated + len(step.kept) + 1
    labels = [t.get_text() for t in ax.get_legend().get_texts()]
    assert {"landmarks", "truth", "accepted measurement", "rejected measurement",
            "kept boxes"} <= set(labels)
    rays = [line for line in ax.get_lines()
            if line.get_color() in ("tab:red", "tab:green") and line.get_marker() == "None"]
    assert len(rays) == len(step.window)
    # The paving of a landmark step: no box given to the paving, the truth a pose.
    ax = ordavex.plot.paving(step)
    assert len(ax.patches) == len(step.kept) + 1 and ax.get_xlabel() == "x (m)"
    with pytest.raises(ValueError, match="landmark model"):
        ordavex.plot.landmark_scene(ordavex.run(DATA_DIR / "data1.txt", DATA_DIR / "observer.txt"))


def test_the_compiled_core_documents_its_functions_too():
    from ordavex import _ordavex

    undocumented = [name for name, value in vars(_ordavex).items()
                    if not name.startswith("__") and callable(value) and not (value.__doc__ or "").strip()]
    assert not undocumented
