"""Failures of evaluate(): Python exceptions naming what failed, never a
process exit and never a NaN handed back."""

import os
import signal
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import csamt1d
from csamt1d import FrequencyError, IntegrationError, NumericalError, ReceiverError, SingularMatrixError


@pytest.mark.parametrize("receivers, index, words", [
    ([(1000.0, 1000.0), (0.0, 0.0)], 1, "within 0.01 m"),
    ([(0.007, -0.007)], 0, "within 0.01 m"),                    # 0.0099 m out
    ([(1000.0, 1000.0), (5.0, 5.0), (np.nan, 1.0)], 2, "finite"),
    ([(np.inf, 1000.0)], 0, "finite"),
])
def test_refused_receivers_raise_receiver_error_with_their_index(example_model, receivers, index, words):
    with pytest.raises(ReceiverError, match=words) as err:
        csamt1d.evaluate(example_model, receivers, [1.0])
    assert err.value.receiver == index
    assert str(err.value).startswith(f"receivers[{index}]")


@pytest.mark.parametrize("integration", ["auto", "grid"])
def test_receivers_on_and_just_outside_the_guard_circle_are_evaluated(example_model, integration):
    # The guard is the circle sqrt(x^2 + y^2) < 0.01 m: on it, and just out of
    # it with both offsets below 0.01 m, the receivers are taken.
    receivers = [(0.0100001, 0.0), (0.01, 0.0), (0.0, -0.01), (0.01, -0.01), (-0.0071, 0.0071)]
    r = csamt1d.evaluate(example_model, receivers, [1.0], integration=integration)
    assert np.isfinite(r.z).all()
    assert np.isfinite(r.fields).all()


@pytest.mark.parametrize("integration", ["auto", "accurate", "polar"])
def test_a_receiver_beyond_the_polar_range_raises_integration_error(example_model, integration):
    # The polar path takes receivers up to 1e6 m from the source; automatic
    # takes no other path in its place.
    receivers = [(1000.0, 1000.0), (2e6, 0.0)]
    with pytest.raises(IntegrationError, match="1e6 m") as err:
        csamt1d.evaluate(example_model, receivers, [1.0], integration=integration)
    assert isinstance(err.value, ValueError)
    assert (err.value.receiver, err.value.frequency) == (1, 0)
    assert str(err.value).startswith("receivers[1]")
    # Masked, the other receiver keeps its numbers and the refused one is NaN.
    with pytest.warns(csamt1d.FailureWarning, match="1 of 2 evaluations failed"):
        r = csamt1d.evaluate(example_model, receivers, [1.0], integration=integration, on_failure="mask")
    assert r.failed.tolist() == [[False], [True]]
    assert np.isfinite(r.z[0]).all() and np.isnan(r.z[1]).all()
    assert [type(e) for e in r.failures] == [IntegrationError]


def test_hankel_on_an_anisotropic_earth_raises_integration_error(example_model):
    with pytest.raises(IntegrationError, match="isotropic"):
        csamt1d.evaluate(example_model, [(1000.0, 1000.0)], [1.0], integration="hankel")


@pytest.mark.parametrize("freq", [0.0, -1.0, np.nan, np.inf])
def test_refused_frequencies_raise_frequency_error(example_model, freq):
    with pytest.raises(FrequencyError, match=r"frequencies\[1\]") as err:
        csamt1d.evaluate(example_model, [(1000.0, 1000.0)], [10.0, freq])
    assert err.value.frequency == 1


@pytest.mark.parametrize("kwargs, error, words", [
    (dict(receivers=[1000.0, 1000.0, 5.0]), ValueError, r"\(n, 2\)"),
    (dict(receivers=np.ones((2, 3))), ValueError, r"\(n, 2\)"),
    (dict(receivers=np.ones((2, 2, 2))), ValueError, r"\(n, 2\)"),
    (dict(frequencies=np.ones((2, 2))), ValueError, "one-dimensional"),
    (dict(threads=0), ValueError, "positive"),
    (dict(threads=-2), ValueError, "positive"),
    (dict(threads=1.5), ValueError, "positive"),
    (dict(threads=True), ValueError, "positive"),
    (dict(threads=20000), ValueError, "at most 4096"),
    (dict(threads=2**63), ValueError, "at most 4096"),
    (dict(receivers=np.array([[1000.0 + 1e-3j, 1000.0]])), TypeError, "receivers must be real"),
    (dict(receivers=[(1000.0, 1000.0 + 1j)]), TypeError, "receivers must be real"),
    (dict(receivers=np.array([[1000.0, 1j]], dtype=object)), TypeError, "receivers must be real"),
    (dict(frequencies=np.array([10.0 + 0j])), TypeError, "frequencies must be real"),
    (dict(progress="yes"), TypeError, "progress"),
    (dict(on_failure="ignore"), ValueError, "on_failure"),
    (dict(integration="exact"), ValueError, "accurate"),
    (dict(model="parame.in"), TypeError, "csamt1d.Model"),
])
def test_arguments_of_the_wrong_shape_or_type(example_model, kwargs, error, words):
    args = dict(model=example_model, receivers=[(1000.0, 1000.0)], frequencies=[1.0])
    args.update(kwargs)
    with pytest.raises(error, match=words):
        csamt1d.evaluate(**args)


def test_numerical_failure_is_reported_at_the_same_point_for_any_thread_count():
    # An anisotropy coefficient of 1e73 is a valid number but no earth: the
    # y-conductivity of 1e-148 S/m underflows, on the grid integration only
    # from 1 Hz down, so the first failure is not the first evaluation.
    model = csamt1d.Model(conductivity=[0.01], anisotropy=[1e73])
    freqs = 1e4 * 10.0 ** -np.arange(9)
    found = set()
    for threads in (1, 3, 16):
        with pytest.raises(NumericalError, match="underflow") as err:
            csamt1d.evaluate(model, [(1000.0, 1000.0), (500.0, 200.0)], freqs, threads=threads,
                             integration="grid")
        e = err.value
        found.add((e.receiver, e.frequency, e.x, e.y, e.freq, str(e)))
    assert len(found) == 1
    (receiver, frequency, x, y, freq, text), = found
    assert (receiver, frequency, x, y, freq) == (0, 4, 1000.0, 1000.0, 1.0)
    assert text.startswith("receivers[0] = (1000.0, 1000.0) m, frequencies[4] = 1.0 Hz: ")
    assert text.count("1000") == 2  # the point named once


def run_python(code, timeout=120):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=timeout)


def test_a_singular_earth_raises_instead_of_ending_the_process():
    # A first layer of 1e40 S/m makes the mode matrices numerically singular.
    # Run in a child interpreter: a process exit there fails this test rather
    # than ending the test session.
    run = run_python("""
        import csamt1d
        model = csamt1d.Model(conductivity=[1e40, 0.01], thickness=[10.0])
        try:
            csamt1d.evaluate(model, [(1000.0, 1000.0)], [1.0])
        except csamt1d.NumericalError as e:
            print(type(e).__name__, e.receiver, e.frequency)
    """)
    assert (run.returncode, run.stdout.split()) == (0, ["SingularMatrixError", "0", "0"]), run.stderr
    assert issubclass(SingularMatrixError, NumericalError)


def test_a_failing_progress_callback_stops_the_evaluations(example_model):
    calls = []

    def progress(done, total):
        calls.append(done)
        raise RuntimeError("stop here")

    with pytest.raises(RuntimeError, match="stop here"):
        # The grid shares no kernel samples: 40 evaluations of about 40 ms
        # each, so the first report comes while they run.
        csamt1d.evaluate(example_model, [(1000.0, 1000.0)] * 40, [1.0], threads=1, progress=progress,
                         integration="grid")
    assert len(calls) == 1 and calls[0] < 40


def test_ctrl_c_interrupts_a_long_evaluation(example_model):
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            # 400 evaluations on the grid (no shared kernel samples) take
            # about 16 s; the interrupt cancels them between two.
            csamt1d.evaluate(example_model, [(1000.0, 1000.0)] * 400, [1.0], threads=1, integration="grid")
    finally:
        timer.cancel()
