"""The layered earth model."""

from __future__ import annotations

import math
import os
from typing import Iterable, Sequence

import numpy as np

from . import _core
from ._errors import ModelError

MAX_LAYERS: int = _core.max_layers
"""Most layers a model may have, the basement half-space included."""


def _vector(name: str, values, n: int | None = None) -> np.ndarray:
    try:
        a = np.asarray(values, dtype=float)
    except (TypeError, ValueError) as e:
        raise ModelError(f"{name} must be a sequence of real numbers: {e}") from None
    if a.ndim == 0 and n is not None:
        a = np.full(n, float(a))
    if a.ndim != 1:
        raise ModelError(f"{name} must be one-dimensional, one value per layer (got shape {a.shape})")
    return a


class Model:
    """A horizontally layered earth: layers over a basement half-space.

    Build it from one value per layer, top layer first, basement last::

        Model(conductivity=[0.01, 0.1, 0.002], anisotropy=[1, 1.5, 1], thickness=[500, 300])
        Model(resistivity=[100, 10, 500], anisotropy=[1, 1.5, 1], thickness=[500, 300])

    ``conductivity`` (S/m) or ``resistivity`` (ohm m, its reciprocal): give
    exactly one.  It is the conductivity along x and z; ``anisotropy`` (the
    coefficient of anisotropy, 1 for an isotropic layer, the default; a scalar
    applies to every layer) sets the conductivity along y to
    ``conductivity / anisotropy**2``, so an anisotropy of 2 makes the layer
    four times more resistive along y.  ``thickness`` (m) has one value per
    layer above the basement (none for a one-layer model, a uniform
    half-space).

    A model has 1 to 33 layers; every conductivity, anisotropy coefficient and
    thickness must be finite and > 0, or ``ModelError`` names the first layer at
    fault (``err.layer``, numbered from 1 at the top).

    Models compare equal when their layers are equal, pickle, and read and
    write the model-file format of the command-line tools (``from_file``,
    ``to_file``).
    """

    __slots__ = ("_native",)

    def __init__(self, conductivity: Iterable[float] | None = None, *,
                 resistivity: Iterable[float] | None = None,
                 anisotropy: Iterable[float] | float = 1.0,
                 thickness: Iterable[float] | None = None):
        if (conductivity is None) == (resistivity is None):
            raise ModelError("give the layers' conductivity (S/m) or their resistivity (ohm m), not both or neither")
        if resistivity is not None:
            rho = _vector("resistivity", resistivity)
            for k, r in enumerate(rho, start=1):
                if not (math.isfinite(r) and r > 0.0):
                    raise ModelError(f"layer {k}: resistivity = {float(r)!r} ohm m must be finite and > 0", k)
            with np.errstate(over="ignore"):
                sigma = 1.0 / rho
        else:
            sigma = _vector("conductivity", conductivity)
        n = sigma.size
        aniso = _vector("anisotropy", anisotropy, n)
        thick = _vector("thickness", [] if thickness is None else thickness)
        if aniso.size != n:
            raise ModelError(f"anisotropy has {aniso.size} values for {n} layers (one per layer, basement included)")
        if thick.size != max(n - 1, 0):
            raise ModelError(f"thickness has {thick.size} values for {n} layers "
                             f"(one per layer above the basement: {max(n - 1, 0)})")
        layers = [(float(sigma[k]), float(aniso[k]), float(thick[k]) if k < n - 1 else 0.0) for k in range(n)]
        self._native = _core.Model(layers)

    @classmethod
    def from_layers(cls, layers: Sequence[Sequence[float]]) -> "Model":
        """Model from rows (conductivity S/m, anisotropy, thickness m), top
        layer first; the basement's row may omit its thickness (ignored if
        given)."""
        rows = [tuple(float(v) for v in row) for row in layers]
        for k, row in enumerate(rows, start=1):
            if len(row) not in (2, 3) or (len(row) == 2 and k < len(rows)):
                raise ModelError(f"layer {k}: a row is (conductivity, anisotropy, thickness); "
                                 "only the basement's may omit the thickness", k)
        return cls._wrap(_core.Model([(r[0], r[1], r[2] if len(r) == 3 else 0.0) for r in rows]))

    @classmethod
    def from_file(cls, path: str | os.PathLike) -> "Model":
        """Reads a model file (the ``parame.in`` format of the command-line
        tools: the layer count on the first line, then conductivity,
        anisotropy and thickness per layer, conductivity and anisotropy for the
        basement).  Raises ``ModelFileError`` naming the file and line, or
        ``ModelError`` naming the layer."""
        return cls._wrap(_core.Model.read_file(os.fspath(path)))

    @classmethod
    def from_text(cls, text: str, name: str = "<text>") -> "Model":
        """Like ``from_file`` on the text of a model file; ``name`` stands for
        the file name in error messages."""
        return cls._wrap(_core.Model.read_text(text, name))

    def to_text(self) -> str:
        """The model in the model-file format, every value in the shortest
        form that reads back to the same 64-bit number (so ``from_text``
        returns an equal model)."""
        lines = [f"{len(self)}    layers; then per layer: conductivity (S/m), anisotropy, thickness (m); "
                 "basement: conductivity, anisotropy"]
        for k, (s, a, t) in enumerate(self.layers, start=1):
            lines.append(f"{s!r} {a!r} {t!r}" if k < len(self) else f"{s!r} {a!r}")
        return "\n".join(lines) + "\n"

    def to_file(self, path: str | os.PathLike) -> None:
        """Writes ``to_text()`` to ``path`` (created or replaced)."""
        with open(path, "w", encoding="ascii", newline="\n") as f:
            f.write(self.to_text())

    @classmethod
    def _wrap(cls, native) -> "Model":
        m = cls.__new__(cls)
        m._native = native
        return m

    @property
    def layers(self) -> list[tuple[float, float, float]]:
        """(conductivity S/m, anisotropy, thickness m) per layer, top first;
        the basement's thickness is 0 (not used)."""
        return list(self._native.layers)

    @property
    def conductivity(self) -> np.ndarray:
        """Conductivity along x and z of each layer, S/m, shape (n_layers,)."""
        return np.array([l[0] for l in self._native.layers])

    @property
    def resistivity(self) -> np.ndarray:
        """1 / conductivity, ohm m, shape (n_layers,)."""
        return 1.0 / self.conductivity

    @property
    def anisotropy(self) -> np.ndarray:
        """Coefficient of anisotropy of each layer, shape (n_layers,); the
        conductivity along y is conductivity / anisotropy**2."""
        return np.array([l[1] for l in self._native.layers])

    @property
    def thickness(self) -> np.ndarray:
        """Thickness of each layer above the basement, m, shape (n_layers - 1,)."""
        return np.array([l[2] for l in self._native.layers[:-1]])

    @property
    def depth(self) -> np.ndarray:
        """Depth of the top of each layer below the first, m, shape
        (n_layers - 1,): the last is the top of the basement."""
        return np.cumsum(self.thickness)

    def __len__(self) -> int:
        return len(self._native.layers)

    def __eq__(self, other) -> bool:
        if not isinstance(other, Model):
            return NotImplemented
        return self.layers == other.layers

    def __hash__(self) -> int:
        return hash(tuple(self.layers))

    def __reduce__(self):
        return (Model.from_layers, (self.layers,))

    def __repr__(self) -> str:
        rows = ", ".join(f"({s!r}, {a!r}, {t!r})" if k < len(self) - 1 else f"({s!r}, {a!r})"
                         for k, (s, a, t) in enumerate(self.layers))
        return f"csamt1d.Model.from_layers([{rows}])"
