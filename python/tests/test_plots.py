"""Figures from evaluate() results: what is drawn is the arrays' data."""

import numpy as np
import pytest

import csamt1d

plots = pytest.importorskip("csamt1d.plots")


@pytest.fixture(scope="module")
def line_result(example_model):
    receivers = [(1000.0, y) for y in (500.0, 1500.0, 2500.0, 4000.0, 6000.0)]
    return csamt1d.evaluate(example_model, receivers, [1e3, 100.0, 10.0, 1.0])


def test_sounding_curves_draw_rho_a_and_phase_of_the_chosen_receivers(line_result, tmp_path):
    fig = plots.sounding_curves(line_result, receivers=[0, 3], elements=("xy", "yx"))
    ax_rho, ax_phi = fig.axes
    rho_lines, phi_lines = ax_rho.get_lines(), ax_phi.get_lines()
    assert len(rho_lines) == len(phi_lines) == 4  # 2 receivers x 2 elements
    np.testing.assert_array_equal(rho_lines[0].get_xdata(), line_result.frequencies)
    np.testing.assert_array_equal(rho_lines[0].get_ydata(), line_result.rho_a[0, :, 0, 1])
    np.testing.assert_array_equal(rho_lines[3].get_ydata(), line_result.rho_a[3, :, 1, 0])
    np.testing.assert_array_equal(phi_lines[0].get_ydata(), line_result.phase[0, :, 0, 1])
    # Zyx is drawn 180 degrees lower, beside Zxy; wrapped, never near -360.
    yx = phi_lines[1].get_ydata()
    np.testing.assert_allclose(np.cos(np.radians(yx)), -np.cos(np.radians(line_result.phase[0, :, 1, 0])),
                               atol=1e-12)
    assert (yx >= -180).all() and (yx < 180).all()
    assert ax_rho.get_xscale() == ax_rho.get_yscale() == "log"
    assert ax_rho.get_xlim()[0] > ax_rho.get_xlim()[1]  # high frequency on the left

    png = tmp_path / "curves.png"
    fig.savefig(png)
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_default_sounding_curves_spread_four_receivers_over_the_survey(line_result):
    fig = plots.sounding_curves(line_result)
    labels = [t.get_text() for t in fig.axes[0].get_legend().get_texts()]
    assert [lab.split(" m ")[0] for lab in labels[::2]] == ["(1000, 500)", "(1000, 1500)", "(1000, 4000)",
                                                             "(1000, 6000)"]


@pytest.mark.parametrize("quantity, element", [("rho_a", "xy"), ("phase", "yx"), ("rho_a", "yy")])
def test_pseudo_section_holds_one_element_over_position_and_frequency(line_result, quantity, element):
    fig = plots.pseudo_section(line_result, quantity, element, position="y")
    mesh = fig.axes[0].collections[0]
    data = np.asarray(mesh.get_array()).reshape(4, 5)  # frequency (high to low) x receiver
    i, j = csamt1d.ELEMENTS.index(element) // 2, csamt1d.ELEMENTS.index(element) % 2
    expected = getattr(line_result, quantity)[:, :, i, j].T
    if quantity == "phase" and element == "yx":
        expected = np.mod(expected, 360.0) - 180.0
    np.testing.assert_allclose(data, expected, rtol=1e-15)
    lo, hi = fig.axes[0].get_ylim()
    assert (lo, hi) == (1.0, 1e3)  # low frequency (deep) at the bottom


@pytest.mark.parametrize("call, error", [
    (lambda r: plots.pseudo_section(r, "resistance"), ValueError),
    (lambda r: plots.pseudo_section(r, "rho_a", "xz"), ValueError),
    (lambda r: plots.pseudo_section(r, position="depth"), ValueError),
    # The fixture's profile runs along y at x = 1000 m: x does not vary.
    (lambda r: plots.pseudo_section(r, position="x"), ValueError),
    (lambda r: plots.sounding_curves(r, receivers=[7]), IndexError),
    (lambda r: plots.sounding_curves(r, elements=("zz",)), ValueError),
])
def test_bad_plot_arguments(line_result, call, error):
    with pytest.raises(error):
        call(line_result)


def test_position_x_on_a_profile_along_y_names_the_varying_coordinate(line_result):
    with pytest.raises(ValueError, match=r"every receiver has x = 1000 m.*position='y'"):
        plots.pseudo_section(line_result, position="x")


def test_zig_zag_receivers_are_placed_on_the_profile_line(example_model):
    # Listed 3, 1, 2, 1 km along x: the profile is 2 km long, not the 4 km of the path.
    result = csamt1d.evaluate(example_model, [(3000.0, 0.0), (1000.0, 0.0), (2000.0, 0.0), (1000.0, 0.0)],
                              [100.0, 10.0])
    fig = plots.pseudo_section(result)
    # Cell edges around the positions 0, 1000, 2000, 2000 m from receiver 1 towards the last one.
    xs = np.unique(fig.axes[0].collections[0].get_coordinates()[..., 0])
    np.testing.assert_allclose(xs, [-500.0, 500.0, 1500.0, 2000.0], atol=1e-9)


def test_inaccurate_evaluations_are_left_out_of_the_plots():
    # A half-space of 1e6 S/m at 90 km and 100 kHz: an estimate of 0.11 of |Z|.
    metal = csamt1d.Model.from_text("1\n1e6 1\n")
    result = csamt1d.evaluate(metal, [(3000.0, 100.0), (90000.0, 0.0)], [1e5, 1e4])
    assert plots.inaccurate(result).tolist() == [[False, False], [True, False]]
    rho_lines = plots.sounding_curves(result, receivers=[0, 1], elements=("xy",)).axes[0].get_lines()
    assert [len(line.get_xdata()) for line in rho_lines] == [2, 1]
    section = plots.pseudo_section(result)
    data = np.asarray(section.axes[0].collections[0].get_array()).reshape(2, 2)  # frequency (high first) x receiver
    assert np.isnan(data[0, 1]) and np.isnan(data).sum() == 1


def test_sounding_curve_error_bars_are_the_estimates_propagated_to_rho_a_and_phase(line_result):
    # rho_a ~ |Z|^2: a relative error e of Z gives the bar (1-e)^2 .. (1+e)^2
    # of rho_a, and a disc of radius e|Z| about Z the phase +- asin(e).
    import copy
    result = copy.copy(line_result)
    e = 5e-4  # below the 1e-3 at which a point is left out
    result.z_errors = e * np.abs(line_result.z)
    fig = plots.sounding_curves(result, receivers=[2], elements=("xy",))
    ax_rho, ax_phi = fig.axes
    rho = line_result.rho_a[2, :, 0, 1]
    (rho_bars,) = [c for c in ax_rho.collections if len(c.get_segments()) == rho.size]
    ends = np.array([[s[0][1], s[1][1]] for s in rho_bars.get_segments()])
    np.testing.assert_allclose(np.sort(ends, axis=1), np.c_[rho * (1 - e) ** 2, rho * (1 + e) ** 2], rtol=1e-12)
    (phase_bars,) = [c for c in ax_phi.collections if len(c.get_segments()) == rho.size]
    half = np.array([abs(s[1][1] - s[0][1]) / 2 for s in phase_bars.get_segments()])
    np.testing.assert_allclose(half, np.degrees(np.arcsin(e)), rtol=1e-12)
    # The grid has no estimate: no bars.
    result.z_errors = None
    assert not plots.sounding_curves(result, receivers=[2], elements=("xy",)).axes[0].collections
