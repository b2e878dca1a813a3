"""evaluate(): shapes and axis order, against physics the core does not contain,
and thread-count independence."""

import threading
import time

import numpy as np
import pytest

import csamt1d

MU0 = 4e-7 * np.pi
COMPONENT = {"ex": 0, "ey": 1, "hx": 2, "hy": 3, "hz": 4}


def test_shapes_axes_and_dtypes(example_model):
    receivers = [(1000.0, 1000.0), (1500.0, -300.0), (-200.0, 900.0)]
    freqs = [1000.0, 1.0]
    r = csamt1d.evaluate(example_model, receivers, freqs, threads=2)
    expected = {"receivers": (3, 2), "frequencies": (2,), "fields": (3, 2, 2, 5), "z": (3, 2, 2, 2),
                "tipper": (3, 2, 2), "rho_a": (3, 2, 2, 2), "phase": (3, 2, 2, 2), "field_errors": (3, 2, 2, 5),
                "z_errors": (3, 2, 2, 2), "tipper_errors": (3, 2, 2)}
    assert r.integration == "auto"  # the default, as in the survey tool
    # The example model is anisotropic (lamda 1.5 below an isotropic cover): the
    # polar path everywhere, as on a cover at lamda 5 and under the alias
    # "accurate"; an isotropic earth goes to the Hankel path.
    assert (r.integration_used == "polar").all()
    cover = csamt1d.Model(resistivity=[100, 10, 500], anisotropy=[5, 1, 1], thickness=[500, 300])
    assert (csamt1d.evaluate(cover, receivers[:1], freqs[1:]).integration_used == "polar").all()
    alias = csamt1d.evaluate(example_model, receivers, freqs, threads=2, integration="accurate")
    assert alias.integration == "accurate" and (alias.integration_used == "polar").all()
    assert alias.z.tobytes() == r.z.tobytes() and alias.z_errors.tobytes() == r.z_errors.tobytes()
    iso = csamt1d.Model(resistivity=[100, 10, 500], thickness=[500, 300])
    assert (csamt1d.evaluate(iso, receivers[:1], freqs[1:]).integration_used == "hankel").all()
    for name, shape in expected.items():
        a = getattr(r, name)
        assert a.shape == shape, name
        assert len(csamt1d.Result.AXES[name]) == a.ndim, name
    for name in ("fields", "z", "tipper"):
        assert getattr(r, name).dtype == np.complex128
    assert r.rho_a.dtype == r.phase.dtype == r.field_errors.dtype == r.z_errors.dtype == np.float64
    for name in ("field_errors", "z_errors", "tipper_errors"):
        a = getattr(r, name)
        assert np.isfinite(a).all() and (a >= 0).all(), name
    grid = csamt1d.evaluate(example_model, receivers, freqs, integration="grid")
    assert grid.integration == "grid"
    assert grid.field_errors is None and grid.z_errors is None and grid.tipper_errors is None
    assert r.shape == (3, 2) and r.messages == []

    # Receiver and frequency axes: every (receiver, frequency) cell is that
    # point evaluated on its own.
    for i, xy in enumerate(receivers):
        for j, f in enumerate(freqs):
            one = csamt1d.evaluate(example_model, xy, f, threads=1)
            for name in ("fields", "z", "tipper", "rho_a", "phase", "field_errors", "z_errors", "tipper_errors"):
                assert np.array_equal(getattr(one, name)[0, 0], getattr(r, name)[i, j]), (name, i, j)

    # Source, component, row and column axes: E = Z H and Hz = (A, B) . H hold
    # for both dipoles with the arrays indexed as documented.
    E = r.fields[..., 0:2]     # (receiver, frequency, source, Ex/Ey)
    H = r.fields[..., 2:4]     # (receiver, frequency, source, Hx/Hy)
    Hz = r.fields[..., 4]
    np.testing.assert_allclose(np.einsum("rfij,rfsj->rfsi", r.z, H), E, rtol=1e-9, atol=0)
    np.testing.assert_allclose(np.einsum("rfj,rfsj->rfs", r.tipper, H), Hz, rtol=1e-9, atol=0)
    np.testing.assert_array_equal(r.element("xy"), r.z[:, :, 0, 1])
    np.testing.assert_array_equal(r.field("y", "hz"), r.fields[:, :, 1, 4])
    np.testing.assert_allclose(r.rho_a, np.abs(r.z) ** 2 / (2 * np.pi * np.array(freqs)[None, :, None, None] * MU0),
                               rtol=1e-13)
    np.testing.assert_allclose(r.phase, np.degrees(np.angle(r.z)), rtol=0, atol=1e-12)


EPS0 = 8.8541878128e-12
C0 = 299792458.0


def half_space_x_dipole(sigma, x, y, freq):
    """Quasi-static surface fields Ex, Ey, Hz of the unit x-directed dipole at the
    origin of a uniform half-space of conductivity sigma under an insulating air,
    exp(-i omega t), receivers (x, y) against frequencies broadcast by numpy."""
    rho = np.hypot(x, y)
    c, s = x / rho, y / rho
    k = np.sqrt(1j * 2 * np.pi * freq * MU0 * sigma)  # Im k > 0
    z = 1j * k * rho
    ex = (3 * c**2 - 2 + (1 - z) * np.exp(z)) / (2 * np.pi * sigma * rho**3)
    ey = 3 * s * c / (2 * np.pi * sigma * rho**3) * np.ones_like(z)
    # 3 - (3 - 3z + z^2) e^z = z^2/2 - sum_{n>=4} (n-1)(n-3) z^n / n!: below
    # |z| = 1 the series, whose first term the direct form would lose to
    # cancellation (it is the Biot-Savart field sin(phi) / (4 pi rho^2)).
    series = z**2 / 2
    term = z**3 / 6
    for n in range(4, 40):
        term = term * z / n
        series = series - (n - 1) * (n - 3) * term
    direct = 3 - (3 - 3 * z + z**2) * np.exp(z)
    bracket = np.where(np.abs(z) < 1, series, direct)
    hz = -s / (2 * np.pi * k**2 * rho**4) * bracket
    return ex, ey, hz


def left_out_by_the_closed_forms(sigma, x, y, freq):
    """Relative size of what the quasi-static forms leave out: the air's
    displacement current, of order (k0 rho)^2 along the surface and
    omega eps0 / sigma across it."""
    omega = 2 * np.pi * freq
    return (omega / C0 * np.hypot(x, y)) ** 2 + omega * EPS0 / sigma


# Earths, receivers and frequencies where the closed forms are exact to a tenth
# of the accuracy claimed (left_out_by_the_closed_forms <= 1e-7 up to 1 kHz,
# 1e-6 above) and the source's induction shows (|k rho| 0.02 .. 1): the
# claim, 1e-6 of the largest field of the dipole up to 1 kHz and 1e-5 above.
HALF_SPACE_CASES = [
    # sigma (S/m), receivers (m), frequencies (Hz), claimed scaled accuracy
    (0.01, [(800.0, 400.0), (-500.0, 700.0), (300.0, -900.0)], [10.0, 1.0, 0.01], 1e-6),
    (0.01, [(8000.0, 3000.0), (-6000.0, 9000.0)], [0.1, 1e-3], 1e-6),
    (1.0, [(6.0, 3.0), (-4.0, 7.0), (0.5, -1.0)], [1000.0, 100.0], 1e-6),
    (1.0, [(2.0, 1.0), (-1.0, 1.5), (0.4, 0.4)], [1e4, 3000.0], 1e-5),
]


@pytest.mark.parametrize("integration, used", [("auto", "hankel"), ("hankel", "hankel"), ("polar", "polar")])
@pytest.mark.parametrize("sigma, receivers, freqs, claim", HALF_SPACE_CASES)
def test_estimating_paths_match_the_half_space_closed_forms_to_their_claim(integration, used, sigma, receivers,
                                                                         freqs, claim):
    # Ex, Ey and Hz of both dipoles against the closed forms, each error in
    # units of the dipole's largest |E| (Ex, Ey) or of its |Hz| (no larger than
    # its largest |H|, so the check on Hz is stricter than the claim).  The
    # y-dipole is the x-dipole turned by +90 degrees about z: at (x, y) its Ex,
    # Ey, Hz are -Ey, Ex, Hz of the x-dipole at (y, -x).
    receivers, freqs = np.array(receivers), np.array(freqs)
    x, y, f = receivers[:, 0, None], receivers[:, 1, None], freqs[None, :]
    left_out = left_out_by_the_closed_forms(sigma, x, y, f)
    assert (left_out <= claim / 10).all()  # the cases test the path, not the closed forms
    r = csamt1d.evaluate(csamt1d.Model(conductivity=[sigma]), receivers, freqs, integration=integration)
    assert (r.integration_used == used).all()
    ex, ey, hz = half_space_x_dipole(sigma, x, y, f)
    tx, ty, thz = half_space_x_dipole(sigma, y, -x, f)
    for source, closed in (("x", {"ex": ex, "ey": ey, "hz": hz}), ("y", {"ex": -ty, "ey": tx, "hz": thz})):
        e_scale = np.maximum(np.abs(closed["ex"]), np.abs(closed["ey"]))
        for name, want in closed.items():
            scale = e_scale if name != "hz" else np.abs(want)
            actual = np.abs(r.field(source, name) - want)
            worst = (actual / scale).max()
            assert worst <= claim, f"{source} {name}: {worst:.2e} of the scale, claim {claim:.0e}"
            # The path's own estimate bounds its integration error.
            estimate = r.field_errors[:, :, 0 if source == "x" else 1, COMPONENT[name]]
            assert (actual <= 3 * estimate + left_out * scale).all(), (source, name)


def test_grid_matches_the_half_space_closed_forms_to_parts_in_ten_thousand():
    # The grid's separable filter sums: a few parts in 1e4 where nothing cancels.
    sigma = 0.01
    receivers = np.array([(1000.0, 500.0), (-600.0, 1300.0)])
    freqs = np.array([10.0, 0.1])
    r = csamt1d.evaluate(csamt1d.Model(conductivity=[sigma]), receivers, freqs, integration="grid")
    assert (r.integration_used == "grid").all() and r.field_errors is None
    x, y, f = receivers[:, 0, None], receivers[:, 1, None], freqs[None, :]
    ex, ey, hz = half_space_x_dipole(sigma, x, y, f)
    tx, ty, thz = half_space_x_dipole(sigma, y, -x, f)
    for source, closed in (("x", {"ex": ex, "ey": ey, "hz": hz}), ("y", {"ex": -ty, "ey": tx, "hz": thz})):
        for name, want in closed.items():
            np.testing.assert_allclose(r.field(source, name), want, rtol=2e-3, err_msg=f"{source} {name}")


def test_plane_wave_limit_reads_both_horizontal_resistivities_and_the_sign_convention():
    # Far from the source over an anisotropic half-space: rho_xy -> 1/sigma_x,
    # rho_yx -> 1/sigma_y = anisotropy^2 / sigma; phases -45 and +135 degrees
    # under exp(-i omega t) (so +45 and -135 after conjugation).
    model = csamt1d.Model(resistivity=[100.0], anisotropy=2.0)
    r = csamt1d.evaluate(model, [(5000.0, 5000.0)], [1000.0])
    np.testing.assert_allclose(r.rho_a[0, 0, 0, 1], 100.0, rtol=2e-3)
    np.testing.assert_allclose(r.rho_a[0, 0, 1, 0], 400.0, rtol=2e-3)
    np.testing.assert_allclose(r.phase[0, 0, 0, 1], -45.0, atol=0.2)
    np.testing.assert_allclose(r.phase[0, 0, 1, 0], 135.0, atol=0.2)
    np.testing.assert_allclose(np.degrees(np.angle(np.conj(r.z[0, 0, 0, 1]))), 45.0, atol=0.2)


@pytest.mark.parametrize("integration, isotropic", [("auto", False), ("auto", True), ("accurate", False),
                                                    ("hankel", True), ("polar", False), ("grid", False)])
def test_results_are_identical_for_any_thread_count(example_model, integration, isotropic):
    model = example_model
    if isotropic:
        model = csamt1d.Model(conductivity=[0.01, 0.1, 0.002], anisotropy=[1.0, 1.0, 1.0], thickness=[500.0, 300.0])
    receivers = [(1000.0, 1000.0), (2000.0, 0.0), (-500.0, 3000.0), (800.0, -250.0)]
    freqs = [3000.0, 30.0, 0.3]
    runs = [csamt1d.evaluate(model, receivers, freqs, threads=n, integration=integration)
            for n in (1, 2, 5, 64)]
    # Never more workers than tasks: each evaluation on the grid, one task per
    # frequency for the four receivers that share kernel samples otherwise.
    assert [run.threads for run in runs] == ([1, 2, 5, 12] if integration == "grid" else [1, 2, 3, 3])
    # auto and its alias accurate on the anisotropic example (lamda 1.5 below an
    # isotropic cover): polar.
    automatic = integration in ("auto", "accurate")
    expected_used = {integration} if not automatic else ({"hankel"} if isotropic else {"polar"})
    assert set(runs[0].integration_used.ravel()) == expected_used
    names = ["fields", "z", "tipper", "rho_a", "phase"]
    if integration != "grid":
        names += ["field_errors", "z_errors", "tipper_errors"]
    for run in runs[1:]:
        for name in names:
            assert getattr(run, name).tobytes() == getattr(runs[0], name).tobytes(), name


def test_empty_receivers_or_frequencies_give_empty_arrays(example_model):
    r = csamt1d.evaluate(example_model, np.empty((0, 2)), [1.0, 2.0])
    assert r.z.shape == (0, 2, 2, 2) and r.fields.shape == (0, 2, 2, 5)
    r = csamt1d.evaluate(example_model, [(100.0, 100.0)], [])
    assert r.tipper.shape == (1, 0, 2)


def test_progress_reports_every_evaluation_in_order(example_model):
    calls = []
    csamt1d.evaluate(example_model, [(1000.0, 1000.0), (900.0, 300.0)], [10.0, 1.0, 0.1], threads=2,
                     progress=lambda done, total: calls.append((done, total)))
    assert calls and calls[-1] == (6, 6)
    assert all(total == 6 for _, total in calls)
    assert [d for d, _ in calls] == sorted(d for d, _ in calls)


def test_other_python_threads_run_while_it_evaluates(example_model):
    # With the interpreter lock released during the evaluations, a Python
    # thread keeps ticking; holding it would freeze the ticks for the whole call.
    ticks = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.01)

    t = threading.Thread(target=ticker)
    t.start()
    try:
        start = time.monotonic()
        csamt1d.evaluate(example_model, [(1000.0, 1000.0)] * 8, [100.0], threads=1)
        end = time.monotonic()
    finally:
        stop.set()
        t.join()
    during = [s for s in ticks if start < s < end]
    gaps = np.diff([start] + during + [end])
    assert gaps.max() < 0.5 * (end - start), f"longest gap {gaps.max():.3f} s of {end - start:.3f} s"


def test_the_calling_threads_rounding_mode_does_not_reach_the_evaluations(example_model):
    # Threads inherit the creating thread's floating-point environment; the
    # workers reset theirs, so a rounding mode set by other code in the
    # process changes nothing (and the caller's own mode is left as it was).
    import ctypes
    import ctypes.util
    import platform

    if platform.machine() not in ("x86_64", "AMD64"):
        pytest.skip("FE_UPWARD's value is the x86-64 one")

    name = ctypes.util.find_library("m")
    if name is None:
        pytest.skip("no C maths library")
    libm = ctypes.CDLL(name)
    fe_upward = 0x800  # x86-64 glibc
    args = (example_model, [(1000.0, 1000.0), (300.0, -2000.0)], [100.0, 0.01])
    plain = csamt1d.evaluate(*args, threads=2)
    before = libm.fegetround()
    if libm.fesetround(fe_upward) != 0:
        pytest.skip("fesetround(FE_UPWARD) refused")
    try:
        upward = csamt1d.evaluate(*args, threads=2)
        assert libm.fegetround() == fe_upward
    finally:
        libm.fesetround(before)
    assert upward.fields.tobytes() == plain.fields.tobytes()
    assert upward.rho_a.tobytes() == plain.rho_a.tobytes()


def test_many_models_in_one_call_give_each_models_own_result():
    # evaluate_models runs every (model, receiver, frequency) on one pool: each
    # Result is the one evaluate gives for its model, bit for bit, whatever the
    # threads, and the isotropic and anisotropic models keep their own paths.
    models = [csamt1d.Model(resistivity=[100, 10, 500], thickness=[500, 300]),
              csamt1d.Model(resistivity=[100, 10, 500], anisotropy=[1, 1.5, 1], thickness=[500, 300]),
              csamt1d.Model(resistivity=[30])]
    receivers = [[1000, 1000], [300, -2000]]
    freqs = [1000, 1, 0.01]
    for threads in (1, 4):
        results = csamt1d.evaluate_models(models, receivers, freqs, threads=threads)
        assert len(results) == 3
        for model, got in zip(models, results):
            alone = csamt1d.evaluate(model, receivers, freqs, threads=2)
            assert got.model is model and got.shape == (2, 3)
            for name in ("fields", "z", "tipper", "rho_a", "phase", "field_errors", "z_errors", "tipper_errors"):
                np.testing.assert_array_equal(getattr(got, name), getattr(alone, name), err_msg=name)
            assert (got.integration_used == alone.integration_used).all()
    assert set(results[0].integration_used.ravel()) == {"hankel"}
    assert "hankel" not in set(results[1].integration_used.ravel())


def test_many_models_name_the_model_that_failed():
    good = csamt1d.Model(resistivity=[100])
    bad = csamt1d.Model(conductivity=[0.01], anisotropy=[1e73])  # underflows on the grid below 1 Hz
    with pytest.raises(csamt1d.NumericalError) as raised:
        csamt1d.evaluate_models([good, bad, good], [[1000, 1000]], [10, 0.1], threads=3, integration="grid")
    assert raised.value.model == 1 and raised.value.frequency == 1
    assert str(raised.value).startswith("models[1], receivers[0]")
    with pytest.warns(csamt1d.FailureWarning, match="1 of 6 evaluations failed"):
        results = csamt1d.evaluate_models([good, bad, good], [[1000, 1000]], [10, 0.1], on_failure="mask",
                                          integration="grid")
    assert [r.failed.sum() for r in results] == [0, 1, 0]
    assert results[1].failed[0, 1] and np.isnan(results[1].z[0, 1]).all() and np.isfinite(results[1].z[0, 0]).all()
    assert results[1].failures[0].model == 1
    with pytest.raises(TypeError, match=r"models\[1\]"):
        csamt1d.evaluate_models([good, "layers"], [[1000, 1000]], [10])
