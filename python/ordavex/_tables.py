"""CSV text of the runner and the campaigns as numpy columns, and as pandas frames."""

from __future__ import annotations

import csv
import io
from typing import Any

import numpy as np


def columns(text: str) -> dict[str, np.ndarray]:
    """The CSV text as one numpy array per column, in the header's order.

    A column whose cells are all integers is int64; one whose cells are numbers or empty is
    float64 with NaN for the empty cells; any other column is a str array.
    """
    reader = csv.reader(io.StringIO(text))
    try:
        header = next(reader)
    except StopIteration:
        return {}
    rows = list(reader)
    table: dict[str, np.ndarray] = {}
    for i, name in enumerate(header):
        cells = [row[i] if i < len(row) else "" for row in rows]
        table[name] = _column(cells)
    return table


def _column(cells: list[str]) -> np.ndarray:
    try:
        if cells and all(cell and cell.lstrip("-").isdigit() for cell in cells):
            return np.array([int(cell) for cell in cells], dtype=np.int64)
        return np.array([float(cell) if cell else np.nan for cell in cells], dtype=np.float64)
    except ValueError:
        return np.array(cells, dtype=str)


def dataframe(data: Any) -> Any:
    """A pandas DataFrame of a structured array or a dict of columns.

    Raises ImportError with the Debian package to install when pandas is missing.
    """
    try:
        import pandas
    except ImportError as error:  # pragma: no cover - depends on the machine
        raise ImportError(
            "to_dataframe() needs pandas (Debian: apt-get install python3-pandas)"
        ) from error
    if isinstance(data, np.ndarray):
        return pandas.DataFrame.from_records(data)
    return pandas.DataFrame(data)


def trace_records(columns: list[str], values: np.ndarray) -> np.ndarray:
    """A landmark run's trace, given as its columns and a table of numbers (NaN for an empty
    cell), as a structured array with one field per column: ``k`` int64; ``contains`` and the
    columns ending in ``_inside_3sigma`` int8, -1 for an empty cell; ``restarted`` bool; every
    other column float64, NaN for an empty cell.
    """
    arrays = []
    for i, name in enumerate(columns):
        column = values[:, i]
        if name == "k":
            arrays.append(column.astype(np.int64))
        elif name == "contains" or name.endswith("_inside_3sigma"):
            arrays.append(np.where(np.isnan(column), -1, column).astype(np.int8))
        elif name == "restarted":
            arrays.append(column == 1)
        else:
            arrays.append(column)
    records = np.empty(len(values), dtype=[(name, a.dtype) for name, a in zip(columns, arrays)])
    for name, a in zip(columns, arrays):
        records[name] = a
    return records
