"""Types of csamt1d._core, the compiled module of the package (python/src/module.cpp).

The documented interface is the csamt1d package; this module is its native
part: the library's validated model and the threaded evaluation.
"""

from typing import Callable, Optional, Sequence, TypedDict

import numpy as np
import numpy.typing as npt

__version__: str
"""The project's version number (the file VERSION of the source tree)."""
mu0: float
"""Magnetic constant, 4 pi 1e-7 H/m."""
max_layers: int
"""Most layers of a model, the basement half-space included."""
max_threads: int
"""Most worker threads of one evaluation."""
integration_names: list[tuple[int, str]]
"""(library Integration value, name) of each integration, as integration_used holds them."""

# (sigma S/m, coefficient of anisotropy, thickness m) of one layer; the
# basement's thickness is ignored.
_Layer = tuple[float, float, float]


class Model:
    """The library's validated layered earth: layers from the top, basement last."""

    def __init__(self, layers: Sequence[_Layer]) -> None:
        """Raises csamt1d.ModelError naming the layer of a value that is not an earth."""

    @staticmethod
    def read_file(path: str) -> "Model":
        """A model file in the parame.in format; raises csamt1d.ModelFileError."""

    @staticmethod
    def read_text(text: str, name: str) -> "Model":
        """Text in the parame.in format, named `name` in messages; raises csamt1d.ModelFileError."""

    @property
    def layers(self) -> list[_Layer]: ...


# A failure: (kind, index, message).  kind "receiver" or "frequency": the
# argument at index was refused before anything ran; otherwise the failure kind
# of an evaluation ("numerical", "singular", "refused", "beyond_range",
# "memory", "other") at index (m * n_receivers + r) * n_frequencies + j.
_Failure = tuple[str, int, str]


class _EvaluateResult(TypedDict, total=False):
    """What evaluate returns.  `failure` is always there; a refused receiver or
    frequency returns it alone, every other call all the keys."""

    failure: Optional[_Failure]
    fields: npt.NDArray[np.complex128]  # (model, receiver, frequency, source, component): Ex Ey Hx Hy Hz
    z: npt.NDArray[np.complex128]  # (model, receiver, frequency, 2, 2), ohm
    tipper: npt.NDArray[np.complex128]  # (model, receiver, frequency, 2)
    rho_a: npt.NDArray[np.float64]  # (model, receiver, frequency, 2, 2), ohm m
    phase: npt.NDArray[np.float64]  # (model, receiver, frequency, 2, 2), degrees
    field_errors: Optional[npt.NDArray[np.float64]]  # as fields; None for the grid
    tensor_errors: Optional[npt.NDArray[np.float64]]  # (model, receiver, frequency, 6); None for the grid
    integration: str  # the integration asked for
    integration_used: npt.NDArray[np.int32]  # an integration_names value per evaluation, -1 where it failed
    messages: list[tuple[int, str]]  # (evaluation index, the linear solvers' message)
    threads: int  # worker threads used
    failures: list[_Failure]  # every failed evaluation, in index order


def evaluate(models: Sequence[Model], receivers: npt.ArrayLike, frequencies: npt.ArrayLike, threads: int,
             integration: str, stop_on_failure: bool,
             progress: Optional[Callable[[int, int], object]] = None) -> _EvaluateResult:
    """Every model at every receiver ((n, 2) x, y in m) and frequency (Hz) with the integration named ('auto',
    'hankel', 'polar', 'grid' or 'accurate') on `threads` workers (at most max_threads); progress(done, total) is
    called a few times a second."""
