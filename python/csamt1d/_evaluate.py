"""Vectorised evaluation: many receivers at many frequencies in one call."""

from __future__ import annotations

import os
import sys
import time
import warnings
from typing import Callable

import numpy as np

from . import _core
from ._errors import (Error, FailureWarning, FrequencyError, IntegrationError, NumericalError, ReceiverError,
                      SingularMatrixError, SolverWarning)
from ._model import Model

SOURCES = ("x", "y")
"""Source axis of ``Result.fields``: the x-directed and the y-directed dipole."""

COMPONENTS = ("ex", "ey", "hx", "hy", "hz")
"""Component axis of ``Result.fields``."""

ELEMENTS = ("xx", "xy", "yx", "yy")
"""Tensor elements in the order of ``Result.z.reshape(..., 4)``."""


class Result:
    """Everything ``evaluate`` computed, as NumPy arrays.

    Shapes and axes (``nr`` receivers, ``nf`` frequencies, both in the order
    given to ``evaluate``); ``AXES`` holds the same names for each array:

    ==============  =======================  ==================================================
    array           shape                    axes
    ==============  =======================  ==================================================
    ``receivers``   (nr, 2)                  receiver; x, y in m
    ``frequencies`` (nf,)                    frequency in Hz
    ``fields``      (nr, nf, 2, 5) complex   receiver, frequency, source (``SOURCES``: x-, y-
                                             dipole), component (``COMPONENTS``: Ex, Ey, Hx, Hy,
                                             Hz); E in V/m, H in A/m, per A m of dipole moment
    ``z``           (nr, nf, 2, 2) complex   receiver, frequency, row, column: ``z[..., 0, 1]``
                                             is Zxy; ohm (E/H)
    ``tipper``      (nr, nf, 2) complex      receiver, frequency, (A, B): Hz = A Hx + B Hy
    ``rho_a``       (nr, nf, 2, 2) float     apparent resistivity |Z|^2 / (omega mu0) of each
                                             element, ohm m (0 where |Z|^2 is below the normal
                                             range, as for an element that vanishes by symmetry)
    ``phase``       (nr, nf, 2, 2) float     arg(Z) in degrees, in [-180, 180]
    ``field_errors`` (nr, nf, 2, 5) float    estimated absolute error of each field (units of
                                             the field), axes as ``fields``
    ``z_errors``    (nr, nf, 2, 2) float     estimated absolute error of each Z element, ohm
    ``tipper_errors`` (nr, nf, 2) float      estimated absolute error of A and B
    ==============  =======================  ==================================================

    ``integration`` is the integration asked for ("auto", "hankel", "polar",
    "grid", or "accurate", another name for "auto"); ``integration_used``
    (nr, nf) holds, per evaluation, the path that ran, named by its method
    ("hankel": one-dimensional Hankel transforms of the TE and TM responses,
    taken by "auto" when every layer is isotropic and the case lies in its
    range; "polar": angular harmonics and order-n Hankel transforms, taken by
    "auto" otherwise, on every anisotropic earth; "grid": csamt1d's fixed
    116 x 116 filter grid, its numbers bit for bit, no estimates, so the three
    error arrays are None; "" where the evaluation failed).  A relative error e = z_errors / |z| of an
    element gives about 2 e in its apparent resistivity and e radians in its
    phase.

    The tensor and tipper solve, for both dipoles at once,
    ``Ex = Zxx Hx + Zxy Hy``, ``Ey = Zyx Hx + Zyy Hy``, ``Hz = A Hx + B Hy``.

    Sign convention: time dependence exp(-i omega t).  Over a uniform
    half-space far from the source Zxy has phase -45 degrees and Zyx +135.
    For the exp(+i omega t) convention of most MT software take the complex
    conjugate of every complex array (``np.conj(result.z)``: phases change
    sign, apparent resistivities do not change).  Z in (mV/km)/nT is
    Z[ohm] / (1e3 mu0) = 795.7747 Z[ohm].

    ``failed`` (nr, nf) bool marks the evaluations that failed (all False
    unless ``evaluate(..., on_failure="mask")``); their cells hold NaN in every
    array, and ``failures`` lists their exceptions (``NumericalError`` and so
    on, with ``receiver`` and ``frequency`` indices) in index order.

    ``messages`` lists (receiver index, frequency index, text) for every
    evaluation in which the linear solvers reported something (usually
    none); ``threads`` is the number of worker threads that ran; ``model`` the
    model evaluated.
    """

    AXES = {
        "receivers": ("receiver", "coordinate"),
        "frequencies": ("frequency",),
        "fields": ("receiver", "frequency", "source", "component"),
        "z": ("receiver", "frequency", "row", "column"),
        "tipper": ("receiver", "frequency", "element"),
        "rho_a": ("receiver", "frequency", "row", "column"),
        "phase": ("receiver", "frequency", "row", "column"),
        "failed": ("receiver", "frequency"),
        "integration_used": ("receiver", "frequency"),
        "field_errors": ("receiver", "frequency", "source", "component"),
        "z_errors": ("receiver", "frequency", "row", "column"),
        "tipper_errors": ("receiver", "frequency", "element"),
    }

    def __init__(self, model, receivers, frequencies, fields, z, tipper, rho_a, phase, messages, threads,
                 failed=None, failures=(), integration="grid", field_errors=None, z_errors=None,
                 tipper_errors=None, integration_used=None):
        self.model = model
        self.integration = integration
        self.integration_used = (np.full(z.shape[:2], integration) if integration_used is None
                                 else integration_used)
        self.field_errors = field_errors
        self.z_errors = z_errors
        self.tipper_errors = tipper_errors
        self.failed = np.zeros(z.shape[:2], dtype=bool) if failed is None else failed
        self.failures = list(failures)
        self.receivers = receivers
        self.frequencies = frequencies
        self.fields = fields
        self.z = z
        self.tipper = tipper
        self.rho_a = rho_a
        self.phase = phase
        self.messages = messages
        self.threads = threads

    @property
    def shape(self) -> tuple[int, int]:
        """(receivers, frequencies)."""
        return self.z.shape[:2]

    def field(self, source: str, component: str) -> np.ndarray:
        """``fields`` of one source ("x" or "y") and component ("ex" ... "hz"),
        shape (nr, nf)."""
        return self.fields[:, :, SOURCES.index(source), COMPONENTS.index(component.lower())]

    @staticmethod
    def _element(name: str) -> tuple[int, int]:
        k = ELEMENTS.index(name.lower())
        return k // 2, k % 2

    def element(self, name: str) -> np.ndarray:
        """One tensor element ("xx", "xy", "yx", "yy"), shape (nr, nf), ohm."""
        return self.z[(slice(None), slice(None)) + self._element(name)]

    def apparent_resistivity(self, name: str) -> np.ndarray:
        """``rho_a`` of one element, shape (nr, nf), ohm m."""
        return self.rho_a[(slice(None), slice(None)) + self._element(name)]

    def phase_of(self, name: str) -> np.ndarray:
        """``phase`` of one element, shape (nr, nf), degrees."""
        return self.phase[(slice(None), slice(None)) + self._element(name)]

    def __repr__(self) -> str:
        nr, nf = self.shape
        return (f"<csamt1d.Result: {nr} receivers x {nf} frequencies, {self.integration} integration, "
                f"{self.threads} threads>")


MAX_THREADS: int = _core.max_threads
"""Most worker threads one call runs (the survey tool's ``--threads`` bound)."""


def default_threads() -> int:
    """One worker per core this process may run on, at most ``MAX_THREADS``."""
    try:
        cores = len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        cores = os.cpu_count() or 1
    return min(max(1, cores), MAX_THREADS)


class _StderrProgress:
    """A progress line on standard error: evaluations done and time left."""

    def __init__(self):
        self.start = time.monotonic()
        self.width = 0

    def __call__(self, done: int, total: int) -> None:
        elapsed = time.monotonic() - self.start
        text = f"csamt1d: {done}/{total} evaluations"
        if 0 < done < total:
            text += f", about {elapsed * (total - done) / done:.0f} s left"
        elif done == total:
            text += f" in {elapsed:.1f} s"
        sys.stderr.write("\r" + text.ljust(self.width))
        self.width = len(text)
        if done == total:
            sys.stderr.write("\n")
        sys.stderr.flush()


INTEGRATIONS = ("auto", "hankel", "polar", "grid", "accurate")
"""Names of the wavenumber integrations ``evaluate`` offers ("accurate" is
another name for "auto")."""


def evaluate(model: Model, receivers, frequencies, threads: int | None = None, *,
             integration: str = "auto", on_failure: str = "raise",
             progress: bool | Callable[[int, int], None] | None = None) -> Result:
    """Fields, impedance tensor, tipper, apparent resistivity and phase at
    every receiver and every frequency.

    model:        a ``csamt1d.Model``.
    receivers:    (n, 2) array-like of x, y in metres (one (x, y) pair is taken
                  as one receiver).  Two unit horizontal electric dipoles lie at
                  the origin on the surface, one along +x and one along +y; x,
                  y, z are right-handed with z down, and every receiver is on
                  the surface.
    frequencies:  1-D array-like (or a scalar) of frequencies in hertz.
    threads:      number of worker threads, 1 to ``MAX_THREADS`` (4096;
                  default: one per core this process may use; never more
                  workers than tasks: receivers of one model and frequency
                  on the hankel or polar path share a task, and its kernel
                  samples).  The results are bit for bit
                  the same for any number; the interpreter lock is released
                  while they run.
    integration:  "auto" (the default, as in the survey tool: the Hankel
                  path where every layer is isotropic and the case lies in
                  its range, the polar path otherwise, both with error
                  estimates; ``Result.integration_used`` says which; a case
                  beyond the polar path's range raises ``IntegrationError``,
                  no other path is taken), "hankel" (isotropic earths only;
                  refused otherwise), "polar" (angular harmonics, any
                  anisotropy, directions and orders chosen from the earth),
                  "grid" (csamt1d's fixed filter grid, its numbers bit for
                  bit, no error estimates), or "accurate" (another name for
                  "auto").
    on_failure:   "raise" (the default): the first evaluation that fails
                  numerically stops the call with its exception; "mask": the
                  other evaluations go on, the failed ones are NaN in every
                  array, marked in ``Result.failed``, their exceptions listed in
                  ``Result.failures``, and a ``FailureWarning`` says how many
                  failed (as the survey tool goes on and writes their status).
    progress:     ``True`` for a progress line on standard error, or a callable
                  ``progress(done, total)`` called from the calling thread a
                  few times a second and at the end.

    Returns a ``Result`` (see its documentation for shapes, axes, units, the
    error estimates and the exp(-i omega t) sign convention).  The numbers are
    those of the ``csamt1d-survey`` tool with the same ``--integration``, bit
    for bit.

    Raises ``TypeError`` for complex receivers or frequencies (never cut to
    their real parts), ``ValueError`` for arrays of the wrong shape or a
    ``threads`` outside 1 .. ``MAX_THREADS``, ``ReceiverError`` (a receiver
    not finite or closer than 0.01 m to the source) or ``FrequencyError``
    (not finite and > 0), all before anything is computed; ``NumericalError`` or ``SingularMatrixError`` when
    an evaluation fails numerically, ``IntegrationError`` when it lies beyond
    the range of the integration used (the one with the lowest receiver, then
    frequency, index is reported, the same for any number of threads).
    Ctrl-C stops the evaluations and raises ``KeyboardInterrupt``.  Each
    evaluation takes some tens of milliseconds on one core.
    """
    if not isinstance(model, Model):
        raise TypeError(f"model must be a csamt1d.Model, not {type(model).__name__}")
    rcv, freqs, threads, progress = _arguments(receivers, frequencies, threads, integration, on_failure, progress)
    return _run([model], rcv, freqs, threads, integration, on_failure, progress, None)[0]


def evaluate_models(models, receivers, frequencies, threads: int | None = None, *,
                    integration: str = "auto", on_failure: str = "raise",
                    progress: bool | Callable[[int, int], None] | None = None) -> list[Result]:
    """``evaluate`` for many models at the same receivers and frequencies in
    one call: one ``Result`` per model, in the order given.

    Every (model, receiver, frequency) evaluation runs on one pool of threads
    (the receivers of one model and frequency sharing their kernel samples),
    so a sweep of many small surveys (the forward runs of an
    inversion, a Monte Carlo study of a model's uncertainty) keeps every core
    busy where a loop of ``evaluate`` calls would start and stop the pool
    for each model.  Each ``Result`` is bit for bit the one ``evaluate`` gives
    for its model.  Arguments and errors are those of ``evaluate``; an error
    also names the model (``models[m]`` in its message, ``m`` as its
    ``model`` attribute): with ``on_failure="raise"`` the failure of the
    lowest (model, receiver, frequency) index is reported, the same for any
    number of threads; with ``"mask"`` each ``Result`` lists its own failures.
    """
    models = list(models)
    for k, m in enumerate(models):
        if not isinstance(m, Model):
            raise TypeError(f"models[{k}] must be a csamt1d.Model, not {type(m).__name__}")
    rcv, freqs, threads, progress = _arguments(receivers, frequencies, threads, integration, on_failure, progress)
    return _run(models, rcv, freqs, threads, integration, on_failure, progress, 0)


def _real_array(values, name: str, unit: str) -> np.ndarray:
    """values as a C-ordered float array; complex values are refused rather than
    cut to their real parts."""
    given = np.asarray(values)
    if np.iscomplexobj(given) or (given.dtype == object and any(isinstance(v, complex) for v in given.flat)):
        raise TypeError(f"{name} must be real numbers ({unit}), not complex")
    return np.array(given, dtype=float, order="C", ndmin=1)


def _arguments(receivers, frequencies, threads, integration, on_failure, progress):
    """The arguments shared by evaluate and evaluate_models, checked and converted."""
    rcv = _real_array(receivers, "receivers", "x, y in metres")
    if rcv.ndim == 1 and rcv.shape == (2,):
        rcv = rcv.reshape(1, 2)
    if rcv.ndim != 2 or rcv.shape[1] != 2:
        raise ValueError(f"receivers must be an (n, 2) array of x, y in metres, not shape {rcv.shape}")
    freqs = _real_array(frequencies, "frequencies", "hertz")
    if freqs.ndim != 1:
        raise ValueError(f"frequencies must be one-dimensional, not shape {freqs.shape}")
    if threads is None:
        threads = default_threads()
    elif isinstance(threads, bool) or not isinstance(threads, (int, np.integer)) or threads < 1:
        raise ValueError(f"threads must be a positive integer, not {threads!r}")
    elif threads > MAX_THREADS:
        raise ValueError(f"threads must be at most {MAX_THREADS}, not {threads!r}")
    if integration not in INTEGRATIONS:
        raise ValueError(f"integration must be one of {', '.join(map(repr, INTEGRATIONS))}, not {integration!r}")
    if on_failure not in ("raise", "mask"):
        raise ValueError(f"on_failure must be 'raise' or 'mask', not {on_failure!r}")
    if progress is True:
        progress = _StderrProgress()
    elif progress is False:
        progress = None
    elif progress is not None and not callable(progress):
        raise TypeError("progress must be True, False, None or a callable progress(done, total)")
    return rcv, freqs, int(threads), progress


def _run(models, rcv, freqs, threads, integration, on_failure, progress, first_model) -> list[Result]:
    """Evaluates every model at every receiver and frequency; first_model is None
    for a single-model call (errors then do not name the model)."""
    out = _core.evaluate([m._native for m in models], rcv, freqs, threads, integration, on_failure == "raise",
                         progress)
    nr, nf = rcv.shape[0], freqs.size
    failure = out["failure"]
    if failure is not None and (on_failure == "raise" or failure[0] in ("receiver", "frequency")):
        raise _failure(failure, rcv, freqs, first_model is not None)

    failed = np.zeros((len(models), nr, nf), dtype=bool)
    failures = [[] for _ in models]
    for f in out["failures"]:
        failed.flat[f[1]] = True
        failures[f[1] // (nr * nf)].append(_failure(f, rcv, freqs, first_model is not None))
    total_failed = sum(len(f) for f in failures)
    if total_failed:
        first = next(f[0] for f in failures if f)
        warnings.warn(f"{total_failed} of {failed.size} evaluations failed and are NaN in the result "
                      f"(Result.failed, Result.failures); the first: {first}", FailureWarning, stacklevel=3)
    messages = [[] for _ in models]
    for i, text in out["messages"]:
        m, rest = divmod(i, nr * nf)
        messages[m].append((rest // nf, rest % nf, text))
    for m, listed in enumerate(messages):
        if listed:
            r, j, text = listed[0]
            where = _where(rcv, freqs, r, j) if first_model is None else f"models[{m}], {_where(rcv, freqs, r, j)}"
            warnings.warn(f"the linear solvers reported messages in {len(listed)} evaluation(s), first at "
                          f"{where}: {text.strip()}", SolverWarning, stacklevel=3)
            break
    rcv.setflags(write=False)
    freqs.setflags(write=False)
    field_errors = out["field_errors"]
    tensor_errors = out["tensor_errors"]
    names = dict(_core.integration_names)
    used_all = np.array([names.get(int(k), "") for k in np.asarray(out["integration_used"]).ravel()],
                        dtype=object).reshape(len(models), nr, nf)
    results = []
    for m, model in enumerate(models):
        fe = z_errors = tipper_errors = None
        if tensor_errors is not None:
            fe = field_errors[m]
            z_errors = np.ascontiguousarray(tensor_errors[m, :, :, :4]).reshape(nr, nf, 2, 2)
            tipper_errors = np.ascontiguousarray(tensor_errors[m, :, :, 4:])
        used = used_all[m].copy()
        used.setflags(write=False)
        results.append(Result(model, rcv, freqs, out["fields"][m], out["z"][m], out["tipper"][m], out["rho_a"][m],
                              out["phase"][m], messages[m], out["threads"], failed[m].copy(), failures[m],
                              out["integration"], fe, z_errors, tipper_errors, used))
    return results


def _where(rcv, freqs, r: int, j: int) -> str:
    x, y = float(rcv[r, 0]), float(rcv[r, 1])
    return f"receivers[{r}] = ({x!r}, {y!r}) m, frequencies[{j}] = {float(freqs[j])!r} Hz"


def _failure(failure, rcv, freqs, name_model: bool = False) -> Exception:
    kind, index, message = failure
    if kind == "receiver":
        x, y = float(rcv[index, 0]), float(rcv[index, 1])
        return ReceiverError(f"receivers[{index}]: {message}", receiver=index, x=x, y=y)
    if kind == "frequency":
        f = float(freqs[index])
        return FrequencyError(f"frequencies[{index}] = {f!r} Hz: {message}", frequency=index, freq=f)
    model, rest = divmod(index, rcv.shape[0] * freqs.size)
    r, j = divmod(rest, freqs.size)
    where = dict(receiver=r, frequency=j, x=float(rcv[r, 0]), y=float(rcv[r, 1]), freq=float(freqs[j]),
                 model=model if name_model else None)
    # The library names the point as "receiver at (x, y) m, f Hz: ..."; the
    # indices into the arguments name it here instead.
    head, sep, cause = message.partition(" Hz: ")
    if sep and head.startswith("receiver at ("):
        message = cause
    text = f"{_where(rcv, freqs, r, j)}: {message}"
    if name_model:
        text = f"models[{model}], {text}"
    if kind == "numerical":
        return NumericalError(text, **where)
    if kind == "singular":
        return SingularMatrixError(text, **where)
    if kind == "refused":
        return ReceiverError(text, **where)
    if kind == "beyond_range":
        return IntegrationError(text, **where)
    if kind == "memory":
        return MemoryError(text)
    return Error(text)
