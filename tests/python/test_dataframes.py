"""The results as pandas DataFrames, and the message where pandas is missing."""

import sys

import numpy as np
import pytest

import ordavex
from conftest import DATA_DIR


@pytest.fixture()
def pandas():
    return pytest.importorskip(
        "pandas", reason="pandas is not installed (Debian: python3-pandas): DataFrames not tested")


def assert_frame_holds(frame, records):
    """The frame has the records' fields as columns, in order, with their values and kinds."""
    assert list(frame.columns) == list(records.dtype.names)
    assert len(frame) == len(records)
    for name in records.dtype.names:
        column = frame[name].to_numpy()
        assert column.dtype.kind == records[name].dtype.kind, name
        np.testing.assert_array_equal(column, records[name], err_msg=name)


RUNS = {
    "reference": (DATA_DIR / "data2.txt", DATA_DIR / "observer.txt"),
    "landmarks": (DATA_DIR / "landmark-drive.txt", DATA_DIR / "landmark-drive-settings.txt"),
}


@pytest.mark.parametrize("model", RUNS.keys())
def test_run_tables_as_dataframes(pandas, model):
    result = ordavex.run(*RUNS[model])
    assert result.model == model
    for table in ("trace", "detail", "rejections"):
        frame = result.to_dataframe(table)
        assert isinstance(frame, pandas.DataFrame)
        assert_frame_holds(frame, getattr(result, table))
    # NaN bounds stay NaN: a step without an estimate is not a number.
    trace = result.to_dataframe()
    assert trace["x_inf"].isna().sum() == int(np.sum(np.isnan(result.trace["x_inf"]))) > 0
    with pytest.raises(ValueError, match="table must be trace, detail or rejections"):
        result.to_dataframe("summary")


def test_campaign_tables_as_dataframes(pandas):
    result = ordavex.campaign(steps=60, q=[3, 6], seeds="1-2", settings=DATA_DIR / "observer.txt")
    runs = result.to_dataframe("runs")
    assert list(runs.columns) == result.runs_csv.splitlines()[0].split(",")
    assert runs["seed"].tolist() == [1, 2, 1, 2] and runs["q"].dtype.kind == "i"
    summary = result.to_dataframe()
    assert len(summary) == 2 and summary["q"].tolist() == [3, 6]
    np.testing.assert_array_equal(summary["containment_mean"], result.summary["containment_mean"])
    with pytest.raises(ValueError, match="table must be runs or summary"):
        result.to_dataframe("trace")


def test_without_pandas_the_message_names_the_package(monkeypatch):
    result = ordavex.run(DATA_DIR / "data1.txt", DATA_DIR / "observer.txt")
    # A None entry makes `import pandas` fail as on a machine without it.
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match=r"needs pandas \(Debian: apt-get install python3-pandas\)"):
        result.to_dataframe()
