"""Exception classes of csamt1d.

Every failure of the package is one of these (or a plain ``ValueError`` /
``TypeError`` for arguments of the wrong shape or type); none of them ends the
interpreter, and no evaluation hands back a NaN in place of an error.

    Error                      base class of everything below
    ├── ModelError             a model that is not an earth (ValueError)
    │   └── ModelFileError     a model file that cannot be read as a model
    ├── ReceiverError          a receiver the integration cannot take (ValueError)
    ├── IntegrationError       a receiver or earth beyond the range of the integration used (ValueError)
    ├── FrequencyError         a frequency that is not finite and > 0 (ValueError)
    └── NumericalError         an evaluation that failed numerically (ArithmeticError)
        └── SingularMatrixError  a numerically singular matrix in the linear solvers
"""

from __future__ import annotations


class Error(Exception):
    """Base class of the errors of csamt1d."""


class ModelError(Error, ValueError):
    """A layered model that fails validation.

    ``layer`` is the 1-based number of the layer at fault (layer 1 at the top,
    the basement last, as in the model file), or ``None`` when the fault is the
    number of layers or the file as a whole.
    """

    def __init__(self, message: str, layer: int | None = None):
        super().__init__(message)
        self.layer = layer


class ModelFileError(ModelError):
    """A model file that is missing, unreadable or not in the model-file
    format; the message names the file, the line and what was expected."""


class _EvaluationError(Error):
    """Mixin: where in an evaluate() call the error arose.

    ``receiver`` and ``frequency`` are the indices into the ``receivers`` and
    ``frequencies`` arguments (``None`` where not applicable); ``x``, ``y``
    (m) and ``freq`` (Hz) the values there; ``model`` the index into the
    ``models`` of evaluate_models (``None`` for evaluate).
    """

    def __init__(self, message: str, *, receiver: int | None = None, frequency: int | None = None,
                 x: float | None = None, y: float | None = None, freq: float | None = None,
                 model: int | None = None):
        super().__init__(message)
        self.model = model
        self.receiver = receiver
        self.frequency = frequency
        self.x = x
        self.y = y
        self.freq = freq


class ReceiverError(_EvaluationError, ValueError):
    """A receiver the integration cannot take: a coordinate that is not
    finite, or closer than 0.01 m to the source, sqrt(x^2 + y^2) < 0.01 m
    (a receiver on that circle is taken)."""


class IntegrationError(_EvaluationError, ValueError):
    """A case beyond the range of the integration used: "hankel" asked for
    on an earth, frequency or receiver it does not take (anisotropic layers,
    say), or the polar path (taken by "auto" on every anisotropic earth)
    beyond its range: a receiver farther than 1e6 m from the source, or a
    layer whose anisotropy it cannot make converge (the message names it).
    No other integration is taken in its place."""


class FrequencyError(_EvaluationError, ValueError):
    """A frequency that is not finite and > 0 Hz."""


class NumericalError(_EvaluationError, ArithmeticError):
    """An evaluation that failed numerically: a floating-point division by
    zero, overflow, underflow or invalid operation (the conditions the
    command-line tools trap), or a result that is not finite.  Usually a model
    far outside the physical range (a conductivity of 1e-300 S/m, say)."""


class SingularMatrixError(NumericalError):
    """A matrix of the layered-earth solution that is numerically singular
    (the condition the command-line tools stop on with STOP 4444)."""


class FailureWarning(UserWarning):
    """evaluate(..., on_failure="mask") went on after failed evaluations; they
    are marked in ``Result.failed`` and described in ``Result.failures``."""


class SolverWarning(UserWarning):
    """The linear solvers reported a message during an evaluation (the result
    was still computed); the texts are in ``Result.messages``."""
