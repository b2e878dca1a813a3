"""csamt1d: controlled-source EM (tensor CSAMT, CSEM) over a horizontally
layered, electrically anisotropic earth.

Two unit horizontal electric dipoles (1 A m) lie at the origin on the surface,
one along +x, one along +y; receivers are on the surface at (x, y) metres.
For each receiver and frequency the package gives the fields Ex, Ey (V/m) and
Hx, Hy, Hz (A/m) of both dipoles, the impedance tensor Z (ohm) and tipper that
relate them, and the Cagniard apparent resistivity |Z|^2/(omega mu0) (ohm m)
and phase arg(Z) (degrees) of each tensor element.

SI units, z down, mu0 = 4 pi 1e-7 H/m, time dependence exp(-i omega t): for
the exp(+i omega t) convention take complex conjugates.

    import csamt1d
    model = csamt1d.Model(resistivity=[100, 10, 500], anisotropy=[1, 1.5, 1], thickness=[500, 300])
    r = csamt1d.evaluate(model, [[1000, 1000], [2000, 500]], [1000, 10, 0.1])
    r.z.shape          # (2, 3, 2, 2): receiver, frequency, row, column
    r.rho_a[:, :, 0, 1], r.phase[:, :, 0, 1]   # Zxy's apparent resistivity and phase

Plots (matplotlib, imported only when used): ``csamt1d.plots``.
"""

from ._errors import (Error, FailureWarning, FrequencyError, IntegrationError, ModelError, ModelFileError,
                      NumericalError, ReceiverError, SingularMatrixError, SolverWarning)
from ._model import MAX_LAYERS, Model
from ._evaluate import (COMPONENTS, ELEMENTS, INTEGRATIONS, MAX_THREADS, SOURCES, Result, default_threads, evaluate,
                        evaluate_models)
from . import _core

MU0: float = _core.mu0
"""Magnetic constant used throughout, 4 pi 1e-7 H/m."""

__version__: str = _core.__version__
"""The project's version number (the file VERSION of its source tree), as compiled into the module."""

__all__ = [
    "COMPONENTS", "ELEMENTS", "Error", "FailureWarning", "FrequencyError", "INTEGRATIONS", "IntegrationError",
    "MAX_LAYERS", "MAX_THREADS", "MU0", "Model", "ModelError", "ModelFileError", "NumericalError", "ReceiverError",
    "Result",
    "SOURCES", "SingularMatrixError", "SolverWarning", "default_threads", "evaluate", "evaluate_models",
]


def __getattr__(name):
    # csamt1d.plots on first use, so that importing csamt1d needs no matplotlib.
    if name == "plots":
        import importlib
        return importlib.import_module(".plots", __name__)
    raise AttributeError(f"module 'csamt1d' has no attribute {name!r}")
