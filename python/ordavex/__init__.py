"""Ordavex from Python: outlier-tolerant set-membership state estimation with interval analysis.

The functions run the programs' own code (the loaders, the estimator, the generator and the
campaigns) and hand the results over as numpy arrays:

- :func:`read_scenario`, :func:`read_settings`, :func:`generate`: the inputs;
- :func:`run`: a whole run, as ``ordavex-cli run --no-draw`` makes it, bit for bit, of either
  model: the reference scenarios (one landmark's bearings, the heading and the speed) and the
  landmark model's (ranges and bearings of known landmarks, odometry);
- :class:`Observer`: the same run one step at a time, for notebooks;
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
    "LandmarkStep",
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


AnyScenario = Union[Scenario, LandmarkScenario]
AnySettings = Union[Settings, LandmarkSettings]


def _scenario(scenario: Union[AnyScenario, PathLike]) -> AnyScenario:
    return scenario if isinstance(scenario, (Scenario, LandmarkScenario)) else read_scenario(scenario)


def _settings(settings: Union[AnySettings, PathLike]) -> AnySettings:
    return settings if isinstance(settings, (Settings, LandmarkSettings)) else read_settings(settings)


def _model_of(scenario: AnyScenario, settings: AnySettings, caller: str) -> str:
    """ "reference" or "landmarks"; a ValueError when the scenario and the settings are of two models."""
    landmarks = isinstance(scenario, LandmarkScenario)
    if landmarks != isinstance(settings, LandmarkSettings):
        own, other = ("landmark", "reference") if landmarks else ("reference", "landmark")
        where = f" ({settings.source})" if settings.source else ""
        raise ValueError(f"{caller}: {scenario.source} is a {own} scenario and takes {own} "
                         f"settings, not {other} settings{where}")
    return "landmarks" if landmarks else "reference"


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
    noise_model: str = "uniform",
    initial_sigma: float = 1.0,
    reference: str = "ekf",
    notes: Sequence[str] = (),
) -> Scenario:
    """Generates a scenario as ``ordavex-cli generate`` does with the same options.

    The options are those of the command (``--outlier-rate`` is ``outlier_rate``, ``--note``
    is ``notes``), with its defaults and its checks: a value it refuses raises OptionError with
    its message. With ``output``, the file is written too, byte for byte the command's. Returns
    the scenario as the runner reads it back from that file. The generator is the reference
    model's; the landmark model's scenarios come from files (data/landmark-drive.txt ships one).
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
    options.noise_model = noise_model
    options.initial_sigma = initial_sigma
    options.reference = reference
    options.notes = list(notes)
    return _ordavex._generate(options, None if output is None else os.fspath(output))


class RunResult:
    """What :func:`run` gives back, for either model (``model``: "reference" or "landmarks").

    The reference model:

    - ``trace``: a numpy structured array, one record per step, with the fields of the
      runner's ``--trace`` CSV (``k, t, bk, x_inf … speed_sup, truth_x, truth_y, contains``); the
      bounds are NaN and ``contains`` is -1 where the step has no estimate.
    - ``detail``: the records of ``--detail`` (``k, ran, contractions, bisections, kept``, the
      box given to the paving ``nx_inf … nv_sup`` and the predicted box ``px_inf … pv_sup``);
      NaN where a box or a component does not exist, counts 0 where the paving did not run.
    - ``rejections``: one record per bearing of the window of every estimated step: ``k``,
      ``step`` (the bearing's step), ``value``, ``flagged`` (the file's outlier flag) and
      ``rejected`` (the estimate rejects it).

    The landmark model:

    - ``trace``: ``k, t, x_inf … theta_sup, truth_x, truth_y, truth_theta, contains,
      restarted``; NaN where the step has no estimate or the truth is unknown, ``contains`` -1
      where either is missing.
    - ``detail``: the fields of ``--detail`` (``k, t, window_begin, window_end, new, estimated,
      restarted, start_boxes, contractions, bisections, kept, rejected, window_outliers``);
      the paving's counts 0 at a step that did not estimate.
    - ``rejections``: one record per measurement of the window of every step with an estimate:
      ``k``, ``index`` (the measurement's, 0-based), ``t``, ``landmark``, ``range``,
      ``bearing``, ``outlier`` (1 outside its bounds by the truth, 0 inside, -1 truth unknown)
      and ``rejected``.

    Both: ``statistics`` is the ``--stats`` JSON object as a dict; ``trace_csv()``,
    ``detail_csv()`` and ``statistics_json()`` give the runner's files byte for byte;
    ``to_dataframe(name)`` the table as a pandas DataFrame. ``window_noise`` says whether the
    reference model's window carried the process noise.
    """

    def __init__(self, result: Any, scenario: AnyScenario, settings: AnySettings) -> None:
        self._result = result
        self.scenario = scenario
        self.settings = settings
        self.model: str = "landmarks" if isinstance(scenario, LandmarkScenario) else "reference"
        self.trace: np.ndarray = result.trace
        self.detail: np.ndarray = result.detail
        self.rejections: np.ndarray = result.rejections
        self.statistics: dict[str, Any] = result.statistics
        self.arithmetic: str = result.arithmetic
        self.window_noise: bool = result.window_noise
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
    scenario: Union[AnyScenario, PathLike],
    settings: Union[AnySettings, PathLike],
    arithmetic: str = "reference",
    threads: int = 1,
    window_noise: bool = False,
) -> RunResult:
    """Runs a scenario through its model's estimator, as ``ordavex-cli run --no-draw`` does.

    ``scenario`` and ``settings`` are values or file paths (read with the runner's loaders,
    which raise InputError), both of the reference model or both of the landmark model.
    ``arithmetic`` is "reference" (the shipped results bit for bit) or "rigorous" (every box
    encloses the exact one); ``threads`` the paving threads (0: all cores), which never change
    the results. ``window_noise=True`` lets the reference model's window carry the process noise,
    as ``--window-noise`` (the trace gains its column ``window_noise``). The run releases the
    GIL; Ctrl-C stops it between two steps with KeyboardInterrupt.
    """
    sc = _scenario(scenario)
    st = _settings(settings)
    if _model_of(sc, st, "run()") == "landmarks":
        _no_window_noise(window_noise, "run()")
        return RunResult(_ordavex._run_landmarks(sc, st, arithmetic, threads), sc, st)
    return RunResult(_ordavex._run(sc, st, arithmetic, threads, bool(window_noise)), sc, st)


def _no_window_noise(window_noise: bool, caller: str) -> None:
    if window_noise:
        raise ValueError(f"{caller}: window_noise is for the reference model; the landmark "
                         "model's window takes the odometry's own bounds")


class _StepFields:
    """A step's fields as attributes, with the window's rejected measurements picked out by the
    window's field ``_key``."""

    _key = "step"

    def __init__(self, fields: dict[str, Any]) -> None:
        self.__dict__.update(fields)
        window = fields["window"]
        self.rejected: np.ndarray = window[self._key][window["rejected"]]

    def __repr__(self) -> str:
        return (
            f"<ordavex.{type(self).__name__} k={self.k} t={self.t!r} estimate={self.estimate!r} "
            f"kept={len(self.kept)} rejected={self.rejected.tolist()}>"
        )


class Step(_StepFields):
    """One step of an :class:`Observer` of the reference model.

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


class LandmarkStep(_StepFields):
    """One step of an :class:`Observer` of the landmark model.

    - ``k``, ``t``: the step and its time; ``estimated``: whether the paving ran (the window
      held m measurements); ``restarted``: whether it started again from the prior box;
    - ``estimate``: the hull of the kept boxes (a Box of x, y, theta), None without one;
      ``kept``: the boxes the paving kept, their headings within one turn of the first one's;
      ``start_boxes``, ``contractions``, ``bisections``: the paving's counts (0 when it did not
      run);
    - ``truth``: the true pose (x, y, theta), None where the truth is unknown; ``contains``:
      whether the estimate holds it (None without an estimate or a truth);
    - ``window``: the step's measurements, oldest first, as a structured array with ``k, index,
      t, landmark, range, bearing, outlier, rejected`` (``outlier`` 1 outside its bounds by the
      truth, 0 inside, -1 unknown); ``rejected``: the indices of the measurements the estimate
      rejects; ``window_outliers``, ``over_q``: the outliers of the window by the truth and
      whether they exceed q;
    - ``trace_row``, ``detail_row``: the step's rows of the runner's trace and detail.
    """

    _key = "index"


class Observer:
    """The run of :func:`run`, one step at a time, for either model.

    ``step()`` makes the next step and returns a :class:`Step` (the reference model) or a
    :class:`LandmarkStep` (the landmark model), None after the last one; iterating gives every
    remaining step. The steps are those of :func:`run` with the same arguments, bit for bit.
    """

    def __init__(
        self,
        scenario: Union[AnyScenario, PathLike],
        settings: Union[AnySettings, PathLike],
        arithmetic: str = "reference",
        threads: int = 1,
        window_noise: bool = False,
    ) -> None:
        sc = _scenario(scenario)
        st = _settings(settings)
        self.model = _model_of(sc, st, "Observer")
        self.settings = st
        self.arithmetic = arithmetic
        self.window_noise = bool(window_noise)
        if self.model == "landmarks":
            _no_window_noise(window_noise, "Observer")
            self._observer = _ordavex._LandmarkObserver(sc, st, arithmetic, threads)
            self._step_type: Callable[[dict[str, Any]], Any] = LandmarkStep
        else:
            self._observer = _ordavex._Observer(sc, st, arithmetic, threads, self.window_noise)
            self._step_type = Step
        self.last: Optional[Union[Step, LandmarkStep]] = None

    @property
    def scenario(self) -> AnyScenario:
        """The scenario being run."""
        return self._observer.scenario

    @property
    def k(self) -> int:
        """The last step made (0 before the first)."""
        return self._observer.k

    @property
    def steps(self) -> int:
        """The steps of the whole run."""
        return self._observer.steps

    @property
    def done(self) -> bool:
        """True once the last step is made."""
        return self._observer.done

    @property
    def state(self) -> Box:
        """The reference model: the observer's state box, the prediction for the next step. The
        landmark model: the estimate of the last step (an empty box where it has none)."""
        return self._observer.state

    def step(self) -> Optional[Union[Step, LandmarkStep]]:
        """Makes the next step and describes it; None when the scenario has no more steps."""
        fields = self._observer.step()
        if fields is None:
            return None
        self.last = self._step_type(fields)
        return self.last

    def run_to(self, k: int) -> Optional[Union[Step, LandmarkStep]]:
        """Steps until step k is made (or the scenario ends); returns the last step made.

        Ctrl-C stops between two steps with KeyboardInterrupt; the observer stays usable.
        """
        while self.k < k and not self.done:
            self.step()
        return self.last

    def statistics(self) -> dict[str, Any]:
        """The run statistics (as ``--stats``) of the steps made so far."""
        return self._observer.statistics()

    def __iter__(self) -> Iterator[Union[Step, LandmarkStep]]:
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
    noise_model: str = "uniform",
    window_noise: bool = False,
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
    called with (finished, total) as runs finish. ``noise_model`` ("uniform" or "drift") is
    the generator's for every run and ``window_noise`` lets every run's window carry the process
    noise, as ``--noise-model`` and ``--window-noise``. A bad option raises OptionError; Ctrl-C
    lets the runs under way finish, writes ``runs.csv`` and ``summary.csv`` of what is done, and
    raises KeyboardInterrupt. The campaigns are the reference model's: landmark settings are
    refused with a ValueError.
    """
    st = _settings(settings)
    if isinstance(st, LandmarkSettings):
        raise ValueError("campaign(): the landmark model's campaigns are not in this build; "
                         f"the campaigns take the reference model's settings, not {st.source}")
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
    options.noise_model = noise_model
    options.window_noise = bool(window_noise)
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
