"""Ordavex from Python: outlier-tolerant set-membership state estimation with interval analysis.

The functions run the programs' own code (the loaders, the estimator, the generator and the
campaigns) and hand the results over as numpy arrays:

- :func:`read_scenario`, :func:`read_settings`, :func:`generate`: the inputs;
- :func:`run`: a whole replay, as ``ordavex-cli run --no-draw`` makes it, bit for bit;
- :class:`Observer`: the same replay one step at a time, for notebooks;
- :func:`campaign`: many generated runs and their summary, as ``ordavex-cli campaign``;
- :class:`Interval`, :class:`Box` and the operations of the interval core, in the reference and
  the rigorous arithmetic;
- :mod:`ordavex.plot`: matplotlib figures of the boxes, the intervals and the campaigns.

Long calls release the GIL and stop at Ctrl-C with KeyboardInterrupt.
"""

from __future__ import annotations

import numbers
import os
import shutil
import tempfile
from typing import Any, Callable, Iterable, Iterator, Optional, Sequence, Union

import numpy as np

from . import _ordavex, _tables
from . import plot
from ._ordavex import (
    Box,
    InputError,
    Interval,
    LandmarkScenario,
    LandmarkSettings,
    OptionError,
    Scenario,
    Settings,
    __version__,
    ccos,
    cos,
    cplus,
    csin,
    hull,
    read_scenario,
    read_settings,
    relaxed_intersection,
    sin,
)

__all__ = [
    "Box",
    "CampaignResult",
    "InputError",
    "Interval",
    "LandmarkScenario",
    "LandmarkSettings",
    "Observer",
    "OptionError",
    "RunResult",
    "Scenario",
    "Settings",
    "Step",
    "__version__",
    "campaign",
    "ccos",
    "cos",
    "cplus",
    "csin",
    "generate",
    "hull",
    "plot",
    "read_scenario",
    "read_settings",
    "relaxed_intersection",
    "run",
    "sin",
]

PathLike = Union[str, "os.PathLike[str]"]


# The landmark model's files can be read; its estimator is not in this build, so a run of them is
# refused with a message rather than a type error.
_NO_LANDMARK_RUN = "the landmark model's estimator is not in this build: {} takes the reference model's {}"


def _scenario(scenario: Union[Scenario, PathLike], caller: str = "run()") -> Scenario:
    read = scenario if isinstance(scenario, (Scenario, LandmarkScenario)) else read_scenario(scenario)
    if isinstance(read, LandmarkScenario):
        raise ValueError(_NO_LANDMARK_RUN.format(caller, "scenarios"))
    return read


def _settings(settings: Union[Settings, PathLike], caller: str = "run()") -> Settings:
    read = settings if isinstance(settings, (Settings, LandmarkSettings)) else read_settings(settings)
    if isinstance(read, LandmarkSettings):
        raise ValueError(_NO_LANDMARK_RUN.format(caller, "settings"))
    return read


def generate(
    output: Optional[PathLike] = None,
    *,
    shape: str = "loop",
    steps: int = 1000,
    dt: float = 0.1,
    landmark: Optional[tuple[float, float]] = None,
    outlier_rate: float = 0.1,
    burst_length: int = 1,
    seed: int = 1,
    noise: float = 0.8,
    initial_sigma: float = 1.0,
    reference: str = "ekf",
    notes: Sequence[str] = (),
) -> Scenario:
    """Generates a scenario as ``ordavex-cli generate`` does with the same options.

    The options are those of the command (``--outlier-rate`` is ``outlier_rate``, ``--note``
    is ``notes``), with its defaults and its checks: a value it refuses raises OptionError with
    its message. With ``output``, the file is written too, byte for byte the command's. Returns
    the scenario as the runner reads it back from that file.
    """
    options = _ordavex._GeneratorOptions()
    options.shape = shape
    options.steps = steps
    options.dt = dt
    options.landmark = None if landmark is None else (float(landmark[0]), float(landmark[1]))
    options.outlier_rate = outlier_rate
    options.burst_length = burst_length
    if not 0 <= seed < 2**64:
        raise OptionError(f"seed must lie in [0, 2^64), got {seed}")
    options.seed = seed
    options.noise = noise
    options.initial_sigma = initial_sigma
    options.reference = reference
    options.notes = list(notes)
    return _ordavex._generate(options, None if output is None else os.fspath(output))


class RunResult:
    """What :func:`run` gives back.

    - ``trace``: a numpy structured array, one record per step, with the fields of the
      runner's ``--trace`` CSV (``k, t, bk, x_inf … speed_sup, truth_x, truth_y, contains``); the
      bounds are NaN and ``contains`` is -1 where the step has no estimate.
    - ``detail``: the records of ``--detail`` (``k, ran, contractions, bisections, kept``, the
      box given to the paving ``nx_inf … nv_sup`` and the predicted box ``px_inf … pv_sup``);
      NaN where a box or a component does not exist, counts 0 where the paving did not run.
    - ``rejections``: one record per bearing of the window of every estimated step: ``k``,
      ``step`` (the bearing's step), ``value``, ``flagged`` (the file's outlier flag) and
      ``rejected`` (the estimate rejects it).
    - ``statistics``: the ``--stats`` JSON object as a dict.

    ``trace_csv()``, ``detail_csv()`` and ``statistics_json()`` give the runner's files byte
    for byte; ``to_dataframe(name)`` the table as a pandas DataFrame.
    """

    def __init__(self, result: Any, scenario: Scenario, settings: Settings) -> None:
        self._result = result
        self.scenario = scenario
        self.settings = settings
        self.trace: np.ndarray = result.trace
        self.detail: np.ndarray = result.detail
        self.rejections: np.ndarray = result.rejections
        self.statistics: dict[str, Any] = result.statistics
        self.arithmetic: str = result.arithmetic
        self.paving_threads: int = result.paving_threads

    def trace_csv(self) -> str:
        """The text of ``ordavex-cli run --trace FILE``."""
        return self._result.trace_csv()

    def detail_csv(self) -> str:
        """The text of ``ordavex-cli run --detail FILE``."""
        return self._result.detail_csv()

    def statistics_json(self) -> str:
        """The text of ``ordavex-cli run --stats FILE``."""
        return self._result.statistics_json()

    def to_dataframe(self, table: str = "trace") -> Any:
        """``trace``, ``detail`` or ``rejections`` as a pandas DataFrame (needs pandas)."""
        if table not in ("trace", "detail", "rejections"):
            raise ValueError(f"table must be trace, detail or rejections, not {table!r}")
        return _tables.dataframe(getattr(self, table))

    def __repr__(self) -> str:
        s = self.statistics
        return (
            f"<ordavex.RunResult {self.scenario.source!r}, {self.arithmetic}: "
            f"{s['steps']} steps, {s['estimated']} estimated, {s['contained']} contained>"
        )


def run(
    scenario: Union[Scenario, PathLike],
    settings: Union[Settings, PathLike],
    arithmetic: str = "reference",
    threads: int = 1,
) -> RunResult:
    """Replays a scenario through the estimator, as ``ordavex-cli run --no-draw`` does.

    ``scenario`` and ``settings`` are values or file paths (read with the runner's loaders,
    which raise InputError). ``arithmetic`` is "reference" (the shipped results bit for bit) or
    "rigorous" (every box encloses the exact one); ``threads`` the paving threads (0: all
    cores), which never change the results. The run releases the GIL; Ctrl-C stops it between
    two steps with KeyboardInterrupt.
    """
    sc = _scenario(scenario)
    st = _settings(settings)
    return RunResult(_ordavex._run(sc, st, arithmetic, threads), sc, st)


class Step:
    """One step of an :class:`Observer`.

    - ``k``, ``t``, ``bk``: the step, its time and the confidence level after it;
    - ``estimate``: the paved box (a Box of x, y, heading and speed), None while the windows
      fill or once the estimate is empty; ``narrowed``: the box given to the paving; ``predicted``:
      the prediction for the next step; ``kept``: the boxes the paving kept, whose hull is the
      estimate; ``contractions``, ``bisections``: the paving's counts; ``ran``: whether it ran;
    - ``truth``: the true position, ``contains``: whether the estimate holds it (None without an
      estimate);
    - ``window``: the measurements the step used, oldest first, as a structured array with
      ``step, bearing_inf, bearing_sup, u1, u2, flagged, rejected``; ``rejected``: the steps
      whose bearing the estimate rejects; ``window_outliers``, ``over_q``: the flagged outliers
      among the last m records and whether they exceed q;
    - ``trace_row``: the step's row of the runner's trace.
    """

    def __init__(self, fields: dict[str, Any]) -> None:
        self.__dict__.update(fields)
        window = fields["window"]
        self.rejected: np.ndarray = window["step"][window["rejected"]]

    def __repr__(self) -> str:
        return (
            f"<ordavex.Step k={self.k} t={self.t!r} estimate={self.estimate!r} "
            f"kept={len(self.kept)} rejected={self.rejected.tolist()}>"
        )


class Observer:
    """The replay of :func:`run`, one step at a time.

    ``step()`` makes the next step and returns a :class:`Step` (None after the last one);
    iterating gives every remaining step. The steps are those of :func:`run` with the same
    arguments, bit for bit.
    """

    def __init__(
        self,
        scenario: Union[Scenario, PathLike],
        settings: Union[Settings, PathLike],
        arithmetic: str = "reference",
        threads: int = 1,
    ) -> None:
        sc = _scenario(scenario, "Observer")
        st = _settings(settings, "Observer")
        self.settings = st
        self.arithmetic = arithmetic
        self._observer = _ordavex._Observer(sc, st, arithmetic, threads)
        self.last: Optional[Step] = None

    @property
    def scenario(self) -> Scenario:
        """The scenario being replayed."""
        return self._observer.scenario

    @property
    def k(self) -> int:
        """The last step made (0 before the first)."""
        return self._observer.k

    @property
    def steps(self) -> int:
        """The steps of the whole replay."""
        return self._observer.steps

    @property
    def done(self) -> bool:
        """True once the last step is made."""
        return self._observer.done

    @property
    def state(self) -> Box:
        """The observer's state box now: the prediction for the next step."""
        return self._observer.state

    def step(self) -> Optional[Step]:
        """Makes the next step and describes it; None when the scenario has no more steps."""
        fields = self._observer.step()
        if fields is None:
            return None
        self.last = Step(fields)
        return self.last

    def run_to(self, k: int) -> Optional[Step]:
        """Steps until step k is made (or the scenario ends); returns the last step made.

        Ctrl-C stops between two steps with KeyboardInterrupt; the observer stays usable.
        """
        while self.k < k and not self.done:
            self.step()
        return self.last

    def statistics(self) -> dict[str, Any]:
        """The run statistics (as ``--stats``) of the steps made so far."""
        return self._observer.statistics()

    def __iter__(self) -> Iterator[Step]:
        while True:
            s = self.step()
            if s is None:
                return
            yield s

    def __repr__(self) -> str:
        return f"<ordavex.Observer {self.scenario.source!r}, step {self.k} of {self.steps}>"


class CampaignResult:
    """What :func:`campaign` gives back.

    ``runs`` and ``summary`` are the CSV files ``runs.csv`` and ``summary.csv`` of the
    campaign, as dicts of numpy columns (int64, float64 with NaN for empty cells, or str);
    ``runs_csv`` and ``summary_csv`` their text, byte for byte what ``ordavex-cli campaign``
    writes; ``refused`` the combinations that the settings check refused; ``out`` the folder,
    or None when the campaign ran in a temporary one.
    """

    def __init__(self, raw: dict[str, Any], out: Optional[str]) -> None:
        self.runs_csv: str = raw["runs_csv"]
        self.summary_csv: str = raw["summary_csv"]
        self.runs: dict[str, np.ndarray] = _tables.columns(self.runs_csv)
        self.summary: dict[str, np.ndarray] = _tables.columns(self.summary_csv)
        self.refused: list[str] = raw["refused"]
        self.finished: int = raw["finished"]
        self.finished_before: int = raw["finished_before"]
        self.total: int = raw["total"]
        self.out = out

    def to_dataframe(self, table: str = "summary") -> Any:
        """``runs`` or ``summary`` as a pandas DataFrame (needs pandas)."""
        if table not in ("runs", "summary"):
            raise ValueError(f"table must be runs or summary, not {table!r}")
        return _tables.dataframe(getattr(self, table))

    def __repr__(self) -> str:
        return (
            f"<ordavex.CampaignResult {self.finished} of {self.total} runs, "
            f"{len(next(iter(self.summary.values()), []))} combinations>"
        )


def _values(name: str, value: Any) -> list[str]:
    """A parameter as the command's list of values: floats in the shortest exact form."""
    items = [value] if isinstance(value, (str, numbers.Number)) else list(value)
    out = []
    for item in items:
        if isinstance(item, bool):
            raise OptionError(f"--{name}: {item!r} is not a number")
        out.append(repr(float(item)) if isinstance(item, float) else str(item))
    return out


def _seeds(seeds: Any) -> list[str]:
    if isinstance(seeds, range) and seeds.step == 1 and len(seeds) > 0:
        return [f"{seeds.start}-{seeds.stop - 1}"]
    if isinstance(seeds, (str, int)):
        return [str(seeds)]
    return [str(s) for s in seeds]


def campaign(
    *,
    shape: Union[str, Iterable[str]] = "loop",
    steps: Union[int, Iterable[int]] = 1000,
    outlier_rate: Union[float, Iterable[float]] = 0.1,
    burst_length: Union[int, Iterable[int]] = 1,
    noise: Union[float, Iterable[float]] = 0.8,
    m: Union[None, int, Iterable[int]] = None,
    q: Union[None, int, Iterable[int]] = None,
    bisection_limit: Union[None, int, Iterable[int]] = None,
    seeds: Union[str, int, range, Iterable[int]] = 1,
    settings: Union[Settings, PathLike] = "observer.txt",
    arithmetic: str = "reference",
    outlier_model: str = "uniform",
    filter_start: str = "prior",
    particles: int = 500,
    out: Optional[PathLike] = None,
    jobs: int = 0,
    progress: Optional[Callable[[int, int], None]] = None,
) -> CampaignResult:
    """Runs a campaign as ``ordavex-cli campaign`` does with the same options.

    Every parameter takes one value or a list; ``m``, ``q`` and ``bisection_limit`` default to
    the settings' values; ``seeds`` takes a range, a list or the command's text ("1-20,25").
    ``outlier_model``, ``filter_start`` and ``particles`` are the command's ``--outlier-model``,
    ``--filter-start`` and ``--particles``.
    Each run generates its scenario in memory and estimates it with one paving thread; ``jobs``
    runs go at a time (0: all cores). With ``out``, the folder holds the command's files
    (``runs.csv``, ``summary.csv``, ``journal.csv``, ``timings.csv``, ``campaign.ini``; no
    plots: see :func:`ordavex.plot.campaign_summary`) and a campaign interrupted there resumes
    with the same call; without it the campaign runs in a temporary folder. ``progress`` is
    called with (finished, total) as runs finish. A bad option raises OptionError; Ctrl-C lets
    the runs under way finish, writes ``runs.csv`` and ``summary.csv`` of what is done, and
    raises KeyboardInterrupt.
    """
    st = _settings(settings, "campaign()")
    options = _ordavex._CampaignOptions()
    options.shape = _values("shape", shape)
    options.steps = _values("steps", steps)
    options.outlier_rate = _values("outlier-rate", outlier_rate)
    options.burst_length = _values("burst-length", burst_length)
    options.noise = _values("noise", noise)
    options.m = [] if m is None else _values("m", m)
    options.q = [] if q is None else _values("q", q)
    options.bisection_limit = [] if bisection_limit is None else _values("bisection-limit", bisection_limit)
    options.seeds = _seeds(seeds)
    options.settings = st.source or "<values given in Python>"
    options.arithmetic = arithmetic
    options.outlier_model = outlier_model
    options.filter_start = filter_start
    options.particles = str(particles)
    scratch = None
    if out is None:
        scratch = tempfile.mkdtemp(prefix="ordavex-campaign-")
        options.out = os.path.join(scratch, "campaign")
    else:
        options.out = os.fspath(out)
    try:
        raw = _ordavex._campaign(options, st, jobs, progress)
    finally:
        if scratch is not None:
            shutil.rmtree(scratch, ignore_errors=True)
    return CampaignResult(raw, None if out is None else options.out)
