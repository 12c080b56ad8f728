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


# The options only one model's generator takes, each with its default.
_REFERENCE_ONLY = {"steps": 1000, "dt": 0.1, "landmark": None, "noise_model": "uniform",
                   "initial_sigma": 1.0, "reference": "ekf"}
_LANDMARK_ONLY = {"landmarks": 8, "duration": 300.0, "rate": 3.0, "command_rate": 10.0,
                  "truth_rate": 10.0, "speed": 0.5,
                  "outlier_kinds": ("uniform", "wrong-landmark", "biased"), "input_noise": 0.8,
                  "input_errors": "uniform", "measurement_errors": "uniform", "max_range": 0.0,
                  "field_of_view": 6.283185307179586, "settings": None}


def _option(name: str) -> str:
    return "--" + name.replace("_", "-")


def generate(
    output: Optional[PathLike] = None,
    *,
    model: str = "reference",
    shape: str = "loop",
    outlier_rate: float = 0.1,
    burst_length: int = 1,
    seed: int = 1,
    noise: float = 0.8,
    notes: Sequence[str] = (),
    steps: Optional[int] = None,
    dt: Optional[float] = None,
    landmark: Optional[tuple[float, float]] = None,
    noise_model: Optional[str] = None,
    initial_sigma: Optional[float] = None,
    reference: Optional[str] = None,
    landmarks: Optional[int] = None,
    duration: Optional[float] = None,
    rate: Optional[float] = None,
    command_rate: Optional[float] = None,
    truth_rate: Optional[float] = None,
    speed: Optional[float] = None,
    outlier_kinds: Optional[Sequence[str]] = None,
    input_noise: Optional[float] = None,
    input_errors: Optional[str] = None,
    measurement_errors: Optional[str] = None,
    max_range: Optional[float] = None,
    field_of_view: Optional[float] = None,
    settings: Union[None, LandmarkSettings, PathLike] = None,
) -> AnyScenario:
    """Generates a scenario as ``ordavex-cli generate`` does with the same options.

    The options are those of the command (``--outlier-rate`` is ``outlier_rate``, ``--note``
    is ``notes``), with its defaults and its checks: a value it refuses raises OptionError with
    its message, and so does an option of the other model. With ``output``, the file is written
    too, byte for byte the command's. Returns the scenario as the runner reads it back from that
    file.

    ``model="reference"`` (the default) makes a Scenario: ``steps`` (1000), ``dt`` (0.1),
    ``landmark`` (the shape's own), ``noise_model`` ("uniform"), ``initial_sigma`` (1.0) and
    ``reference`` ("ekf") are its own options. ``model="landmarks"`` makes a LandmarkScenario,
    as ``generate --model landmarks``: ``landmarks`` (8), ``duration`` (300 s), ``rate`` (3
    measurements a second), ``command_rate`` (10), ``truth_rate`` (10), ``speed`` (0.5 m/s),
    ``outlier_kinds`` (all three), ``input_noise`` (0.8), ``input_errors`` ("uniform"),
    ``measurement_errors`` ("uniform"), ``max_range`` (0: no limit), ``field_of_view`` (2 pi)
    and ``settings`` (the landmark settings, a path or a LandmarkSettings, whose bounds and
    prior box the simulation keeps within; by default those of data/landmarks.txt) are its own.
    ``shape``, ``outlier_rate``, ``burst_length``, ``seed``, ``noise`` and ``notes`` are both
    models'.
    """
    given = dict(steps=steps, dt=dt, landmark=landmark, noise_model=noise_model,
                 initial_sigma=initial_sigma, reference=reference, landmarks=landmarks,
                 duration=duration, rate=rate, command_rate=command_rate, truth_rate=truth_rate,
                 speed=speed, outlier_kinds=outlier_kinds, input_noise=input_noise,
                 input_errors=input_errors, measurement_errors=measurement_errors,
                 max_range=max_range, field_of_view=field_of_view, settings=settings)
    if model not in ("reference", "landmarks"):
        raise OptionError(f"unknown model '{model}' (choose reference or landmarks)")
    own, other = ((_REFERENCE_ONLY, _LANDMARK_ONLY) if model == "reference"
                  else (_LANDMARK_ONLY, _REFERENCE_ONLY))
    for name in other:
        if given[name] is not None:
            raise OptionError(
                f"{_option(name)} is an option of "
                + ("--model landmarks, not of the reference model" if model == "reference"
                   else "the reference model, not of --model landmarks"))
    values = {name: default if given[name] is None else given[name] for name, default in own.items()}
    if not 0 <= seed < 2**64:
        raise OptionError(f"seed must lie in [0, 2^64), got {seed}")
    path = None if output is None else os.fspath(output)
    if model == "landmarks":
        return _generate_landmarks(path, shape, outlier_rate, burst_length, seed, noise, notes,
                                   values)
    options = _ordavex._GeneratorOptions()
    options.shape = shape
    options.steps = values["steps"]
    options.dt = values["dt"]
    xy = values["landmark"]
    options.landmark = None if xy is None else (float(xy[0]), float(xy[1]))
    options.outlier_rate = outlier_rate
    options.burst_length = burst_length
    options.seed = seed
    options.noise = noise
    options.noise_model = values["noise_model"]
    options.initial_sigma = values["initial_sigma"]
    options.reference = values["reference"]
    options.notes = list(notes)
    return _ordavex._generate(options, path)


def _generate_landmarks(path: Optional[str], shape: str, outlier_rate: float, burst_length: int,
                        seed: int, noise: float, notes: Sequence[str],
                        values: dict[str, Any]) -> LandmarkScenario:
    options = _ordavex._LandmarkGeneratorOptions()
    options.shape = shape
    options.outlier_rate = outlier_rate
    options.burst_length = burst_length
    options.seed = seed
    options.noise = noise
    options.notes = list(notes)
    for name, value in values.items():
        if name == "outlier_kinds":
            options.outlier_kinds = [value] if isinstance(value, str) else list(value)
        elif name != "settings":
            setattr(options, name, value)
    settings = values["settings"]
    if settings is not None and not isinstance(settings, LandmarkSettings):
        settings = read_settings(settings)
        if not isinstance(settings, LandmarkSettings):
            raise OptionError(f"--settings: {settings.source} is not a landmark settings file")
    return _ordavex._generate_landmarks(options, settings, path)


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

    - ``trace``: every column of ``--trace``: the set estimate's ``k, t, x_inf … theta_sup,
      truth_x, truth_y, truth_theta, contains, restarted`` and the EKF baselines' (``ekf_x`` …,
      ``gated_ekf_x`` …); float64 with NaN for an empty cell (no estimate, an unknown truth),
      ``contains`` and ``*_inside_3sigma`` int8 with -1 for an empty cell, ``restarted`` bool.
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
        if self.model == "landmarks":
            self.trace: np.ndarray = _tables.trace_records(result.trace_columns, result.trace_values)
        else:
            self.trace = result.trace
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


_Values = Union[None, float, str, Iterable[Any]]

# The landmark generator's lists of a campaign (the options of --model landmarks).
_LANDMARK_LISTS = ("landmarks", "duration", "rate", "command_rate", "truth_rate", "speed",
                   "outlier_kinds", "input_noise", "input_errors", "measurement_errors",
                   "max_range", "field_of_view", "bound_scale")


def campaign(
    *,
    model: Optional[str] = None,
    shape: Union[str, Iterable[str]] = "loop",
    steps: Union[int, Iterable[int]] = 1000,
    outlier_rate: Union[float, Iterable[float]] = 0.1,
    burst_length: Union[int, Iterable[int]] = 1,
    noise: Union[float, Iterable[float]] = 0.8,
    m: Union[None, int, Iterable[int]] = None,
    q: Union[None, int, Iterable[int]] = None,
    bisection_limit: Union[None, int, Iterable[int]] = None,
    seeds: Union[str, int, range, Iterable[int]] = 1,
    settings: Union[None, AnySettings, PathLike] = None,
    arithmetic: str = "reference",
    noise_model: str = "uniform",
    window_noise: bool = False,
    landmarks: _Values = None,
    duration: _Values = None,
    rate: _Values = None,
    command_rate: _Values = None,
    truth_rate: _Values = None,
    speed: _Values = None,
    outlier_kinds: _Values = None,
    input_noise: _Values = None,
    input_errors: _Values = None,
    measurement_errors: _Values = None,
    max_range: _Values = None,
    field_of_view: _Values = None,
    scenarios: Optional[Iterable[PathLike]] = None,
    scenario_list: Optional[PathLike] = None,
    bound_scale: _Values = None,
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
    Each run makes its scenario in memory and estimates it with one paving thread; ``jobs``
    runs go at a time (0: all cores). With ``out``, the folder holds the command's files
    (``runs.csv``, ``summary.csv``, ``journal.csv``, ``timings.csv``, ``campaign.ini``; no
    plots: see :func:`ordavex.plot.campaign_summary`) and a campaign interrupted there resumes
    with the same call; without it the campaign runs in a temporary folder. ``progress`` is
    called with (finished, total) as runs finish. A bad option raises OptionError; Ctrl-C
    starts no new run, abandons the runs under way (a resumed campaign does them again),
    writes ``runs.csv`` and ``summary.csv`` of what is done, and raises KeyboardInterrupt.

    ``model`` is "reference" or "landmarks" (``--model``); by default the settings' model, or
    the landmark model's when ``scenarios`` or ``scenario_list`` is given, else the reference
    model's. ``settings`` is a path or a value; by default the model's own file in the current
    folder ("observer.txt", "landmarks.txt"). The reference model's own options are ``steps``,
    ``noise_model`` ("uniform" or "drift") and ``window_noise`` (as ``--noise-model`` and
    ``--window-noise``); the landmark model's are the generator's lists ``landmarks``,
    ``duration``, ``rate``, ``command_rate``, ``truth_rate``, ``speed``, ``outlier_kinds`` (a
    value names one kind or several joined by "+"), ``input_noise``, ``input_errors``,
    ``measurement_errors``, ``max_range``, ``field_of_view`` (each None: generate's default),
    and, instead of generated scenarios, ``scenarios`` (landmark scenario files) or
    ``scenario_list`` (a file listing them) times ``bound_scale`` (scales of the settings'
    error bounds). An option of the other model raises OptionError, as the command refuses it.
    """
    lists = dict(landmarks=landmarks, duration=duration, rate=rate, command_rate=command_rate,
                 truth_rate=truth_rate, speed=speed, outlier_kinds=outlier_kinds,
                 input_noise=input_noise, input_errors=input_errors,
                 measurement_errors=measurement_errors, max_range=max_range,
                 field_of_view=field_of_view, bound_scale=bound_scale)
    files = scenarios is not None or scenario_list is not None
    if settings is None:
        landmark_model = model == "landmarks" or (model is None and files)
        settings = "landmarks.txt" if landmark_model else "observer.txt"
    st = _settings(settings)
    chosen = model or ("landmarks" if isinstance(st, LandmarkSettings) or files else "reference")
    if chosen not in ("reference", "landmarks"):
        raise OptionError(f'--model: "{chosen}" is neither reference nor landmarks')
    if (chosen == "landmarks") != isinstance(st, LandmarkSettings):
        own, other = ("landmark", "reference") if chosen == "landmarks" else ("reference", "landmark")
        raise ValueError(f"campaign(): the {chosen} model takes {own} settings, not "
                         f"{other} settings ({st.source or 'values given in Python'})")
    options = _ordavex._CampaignOptions()
    options.model = chosen
    options.shape = _values("shape", shape)
    options.steps = _values("steps", steps)
    options.outlier_rate = _values("outlier-rate", outlier_rate)
    options.burst_length = _values("burst-length", burst_length)
    options.noise = _values("noise", noise)
    options.m = [] if m is None else _values("m", m)
    options.q = [] if q is None else _values("q", q)
    options.bisection_limit = [] if bisection_limit is None else _values("bisection-limit", bisection_limit)
    options.seeds = _seeds(seeds)
    for name, value in lists.items():
        setattr(options, name, [] if value is None else _values(name.replace("_", "-"), value))
    options.scenarios = [] if scenarios is None else [os.fspath(p) for p in scenarios]
    options.scenario_list = "" if scenario_list is None else os.fspath(scenario_list)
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
