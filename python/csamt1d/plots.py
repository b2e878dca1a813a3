"""Plots of evaluate() results with matplotlib (imported here, not by csamt1d).

Every function builds a new ``matplotlib.figure.Figure`` (no pyplot, so no
global figure state and no display needed) and returns it; save it with
``fig.savefig("name.png")``.  Phases in the exp(-i omega t) convention of the
package: over a layered earth Zxy lies near -45 degrees and Zyx near +135;
with ``fold_yx=True`` (the default) Zyx's phase is drawn 180 degrees lower
(wrapped into [-180, 180)), so that it lies beside Zxy's.
"""

from __future__ import annotations

from typing import Sequence

import numpy as np

from ._evaluate import ELEMENTS, Result

try:
    from matplotlib.figure import Figure
    from matplotlib.colors import LogNorm
except ImportError as e:  # pragma: no cover - depends on the machine
    raise ImportError("csamt1d.plots needs matplotlib (Debian: python3-matplotlib; pip: matplotlib)") from e


# Estimated relative error above which an evaluation is left out of the plots:
# the largest z_errors element over the largest |Z| of the tensor, or the
# largest tipper error over max(|A|, |B|, 1) (the tipper's error is the
# vertical field's in units of the horizontal one), as csamt1d-survey marks a
# row "inaccurate".
INACCURATE_THRESHOLD = 1e-3


def inaccurate(result: Result) -> np.ndarray:
    """(nr, nf) bool: evaluations whose estimated relative error exceeds
    INACCURATE_THRESHOLD (all False without estimates, as for the grid)."""
    nr, nf = result.shape
    if result.z_errors is None:
        return np.zeros((nr, nf), dtype=bool)
    scale_z = np.abs(result.z).reshape(nr, nf, 4).max(axis=2)
    err_z = result.z_errors.reshape(nr, nf, 4).max(axis=2)
    scale_t = np.maximum(np.abs(result.tipper).max(axis=2), 1.0)
    err_t = result.tipper_errors.max(axis=2) if result.tipper_errors is not None else np.zeros((nr, nf))
    with np.errstate(divide="ignore", invalid="ignore"):
        rel_z = np.where(scale_z > 0, err_z / np.where(scale_z > 0, scale_z, 1.0), 0.0)
    return ((rel_z > INACCURATE_THRESHOLD) | (err_t / scale_t > INACCURATE_THRESHOLD)) & ~result.failed


def _profile_positions(xy: np.ndarray) -> tuple[np.ndarray, float]:
    """Positions along the receivers' best-fit line (the principal axis of their
    spread), from receiver 0's projection, positive towards the last receiver;
    and the largest distance of a receiver from that line (m)."""
    centre = xy.mean(axis=0)
    d = xy - centre
    sxx, syy, sxy = (d[:, 0] ** 2).sum(), (d[:, 1] ** 2).sum(), (d[:, 0] * d[:, 1]).sum()
    angle = 0.5 * np.arctan2(2.0 * sxy, sxx - syy)
    u = np.array([np.cos(angle), np.sin(angle)])
    pos = (xy - xy[0]) @ u
    towards = pos[-1] if pos[-1] != 0 else pos[np.argmax(np.abs(pos))]
    if towards < 0:
        pos, u = -pos, -u
    off = np.abs(d[:, 0] * u[1] - d[:, 1] * u[0]).max()
    return pos, float(off)


def _rc(element: str) -> tuple[int, int]:
    k = ELEMENTS.index(element.lower())
    return k // 2, k % 2


def _phase(result: Result, element: str, fold_yx: bool) -> np.ndarray:
    i, j = _rc(element)
    p = result.phase[:, :, i, j]
    if fold_yx and element.lower() == "yx":
        return np.mod(p, 360.0) - 180.0  # arg(Z) - 180 degrees, wrapped into [-180, 180)
    return p


def _phase_label(element: str, fold_yx: bool) -> str:
    return f"Z{element} - 180°" if (fold_yx and element.lower() == "yx") else f"Z{element}"


def _error_bars(result: Result, r: int, i: int, j: int):
    """Error bars of rho_a and phase of element (i, j) at receiver r, from the
    estimated relative error e = z_errors / |Z| of that element: rho_a runs
    from (1 - e)^2 to (1 + e)^2 times its value (rho_a ~ |Z|^2), the phase
    +- asin(min(e, 1)) degrees (a disc of radius e |Z| about Z).  Returns
    (2, nf) lower/upper distances of rho_a and the (nf,) phase half-widths,
    or (None, None) where the integration gives no estimate (grid)."""
    if result.z_errors is None:
        return None, None
    z = np.abs(result.z[r, :, i, j])
    err = result.z_errors[r, :, i, j]
    with np.errstate(divide="ignore", invalid="ignore"):
        e = np.where(z > 0, err / np.where(z > 0, z, 1.0), np.nan)
    e = np.where(np.isfinite(e), e, 0.0)
    rho = result.rho_a[r, :, i, j]
    lower = rho * (1.0 - np.clip(1.0 - e, 0.0, None) ** 2)
    upper = rho * ((1.0 + e) ** 2 - 1.0)
    phase = np.degrees(np.arcsin(np.minimum(e, 1.0)))
    return np.vstack([lower, upper]), phase


def sounding_curves(result: Result, receivers: Sequence[int] | None = None,
                    elements: Sequence[str] = ("xy", "yx"), *, fold_yx: bool = True,
                    title: str | None = None, figsize=(7.0, 7.5)) -> "Figure":
    """Apparent resistivity (log-log) and phase against frequency.

    receivers: indices into ``result.receivers`` (default: up to four spread
    over the survey); elements: tensor elements to draw ("xx", "xy", "yx",
    "yy").  Frequency decreases to the right, as depth of investigation grows.
    Evaluations that failed or are ``inaccurate`` are left out; error bars
    show the estimated error of each point (none for the grid).
    Returns the figure (top axes: rho_a in ohm m; bottom: phase in degrees).
    """
    nr, nf = result.shape
    if nr == 0 or nf == 0:
        raise ValueError("the result holds no evaluations to plot")
    if receivers is None:
        receivers = sorted(set(np.linspace(0, nr - 1, min(nr, 4)).round().astype(int).tolist()))
    receivers = [int(r) for r in receivers]
    for r in receivers:
        if not 0 <= r < nr:
            raise IndexError(f"receiver index {r} outside 0..{nr - 1}")
    for e in elements:
        _rc(e)  # ValueError for an unknown element

    fig = Figure(figsize=figsize, layout="constrained")
    ax_rho, ax_phi = fig.subplots(2, 1, sharex=True, height_ratios=(3, 2))
    f = result.frequencies
    styles = {"xx": ":", "xy": "-", "yx": "--", "yy": "-."}
    colors = [f"C{k % 10}" for k in range(len(receivers))]
    drop = inaccurate(result) | result.failed
    for color, r in zip(colors, receivers):
        x, y = result.receivers[r]
        for e in elements:
            i, j = _rc(e)
            label = f"({x:g}, {y:g}) m  Z{e}"
            rho = result.rho_a[r, :, i, j]
            # 0: an element that vanishes, nothing to draw on a log axis.
            shown = (rho > 0) & ~drop[r]
            rho_bar, phase_bar = _error_bars(result, r, i, j)
            ax_rho.errorbar(f[shown], rho[shown], yerr=None if rho_bar is None else rho_bar[:, shown],
                            fmt=styles.get(e, "-"), color=color, marker=".", label=label, elinewidth=0.8)
            phase = np.where(drop[r], np.nan, _phase(result, e, fold_yx)[r])
            ax_phi.errorbar(f, phase, yerr=phase_bar, fmt=styles.get(e, "-"), color=color, marker=".",
                            label=_phase_label(e, fold_yx), elinewidth=0.8)
    ax_rho.set_xscale("log")
    ax_rho.set_yscale("log")
    ax_rho.set_ylabel("apparent resistivity (ohm m)")
    folded = fold_yx and any(e.lower() == "yx" for e in elements)
    ax_phi.set_ylabel("phase (degrees; Zyx - 180)" if folded else "phase (degrees)")
    ax_phi.set_xlabel("frequency (Hz)")
    if f.size > 1:
        ax_rho.set_xlim(f.max(), f.min())  # high frequency (shallow) on the left
    ax_rho.grid(True, which="both", alpha=0.3)
    ax_phi.grid(True, which="both", alpha=0.3)
    ax_rho.legend(fontsize="small", ncols=2 if len(receivers) * len(elements) > 4 else 1)
    if title:
        fig.suptitle(title)
    return fig


def _edges(centres: np.ndarray) -> np.ndarray:
    """Cell edges around sorted centres: midpoints inside, half a step outside."""
    mid = 0.5 * (centres[1:] + centres[:-1])
    return np.concatenate(([centres[0] - (mid[0] - centres[0])], mid, [centres[-1] + (centres[-1] - mid[-1])]))


def pseudo_section(result: Result, quantity: str = "rho_a", element: str = "xy", *,
                   position: str = "distance", fold_yx: bool = True, title: str | None = None,
                   figsize=(8.0, 4.5)) -> "Figure":
    """Pseudo-section: one tensor element's apparent resistivity (log colour
    scale) or phase over receiver position and frequency, high frequencies at
    the top (shallow) and low at the bottom (deep).

    quantity: "rho_a" or "phase"; element: "xx", "xy", "yx" or "yy";
    position: "distance" (along the receivers' best-fit line from the first
    receiver's projection, m, so that a zig-zag or repeated receiver list is
    drawn at its places on the line), "x" or "y" (that coordinate, which must
    vary over the receivers: ValueError otherwise).  Evaluations that failed or
    are ``inaccurate`` are drawn as no value.  Returns the figure.
    """
    nr, nf = result.shape
    if nr < 2 or nf < 2:
        raise ValueError("a pseudo-section needs at least two receivers and two frequencies")
    i, j = _rc(element)
    if quantity == "rho_a":
        values = result.rho_a[:, :, i, j]
        label = f"apparent resistivity Z{element} (ohm m)"
    elif quantity == "phase":
        values = _phase(result, element, fold_yx)
        label = f"phase {_phase_label(element, fold_yx)} (degrees)"
    else:
        raise ValueError(f"quantity must be 'rho_a' or 'phase', not {quantity!r}")
    values = np.where(inaccurate(result) | result.failed, np.nan, values)
    xy = result.receivers
    if position == "distance":
        pos, off = _profile_positions(xy)
        xlabel = "distance along the profile from the first receiver (m)"
        if off >= 0.5:
            xlabel += f"; receivers projected on its best-fit line, up to {off:.0f} m off it"
    elif position in ("x", "y"):
        pos = xy[:, 0 if position == "x" else 1].copy()
        if np.ptp(pos) == 0:
            other = "y" if position == "x" else "x"
            raise ValueError(f"position={position!r}: every receiver has {position} = {pos[0]:g} m, so the section "
                             f"would have no width; use position={other!r} or 'distance'")
        xlabel = f"{position} (m)"
    else:
        raise ValueError(f"position must be 'distance', 'x' or 'y', not {position!r}")

    order = np.argsort(pos, kind="stable")
    fo = np.argsort(result.frequencies)[::-1]  # high to low frequency
    fig = Figure(figsize=figsize, layout="constrained")
    ax = fig.subplots()
    data = values[np.ix_(order, fo)].T  # rows: frequency, columns: receiver
    norm = None
    if quantity == "rho_a":
        positive = data[data > 0]
        norm = LogNorm(vmin=positive.min(), vmax=positive.max()) if positive.size else None
        data = np.where(data > 0, data, np.nan)
    # Cell edges halfway between receivers, and halfway in log frequency.
    mesh = ax.pcolormesh(_edges(pos[order]), np.exp(_edges(np.log(result.frequencies[fo]))), data,
                         shading="flat", norm=norm,
                         cmap="viridis_r" if quantity == "rho_a" else "twilight_shifted")
    ax.set_yscale("log")
    ax.set_ylim(result.frequencies.min(), result.frequencies.max())  # low frequency (deep) at the bottom
    ax.set_xlabel(xlabel)
    ax.set_ylabel("frequency (Hz)")
    fig.colorbar(mesh, ax=ax, label=label)
    if title:
        fig.suptitle(title)
    return fig
