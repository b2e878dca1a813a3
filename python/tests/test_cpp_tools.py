"""The package against the C++ programs: the same numbers, bit for bit."""

import csv
import shutil
import subprocess

import numpy as np
import pytest

import csamt1d

try:
    from csamt1d import plots
except ImportError:  # pragma: no cover - depends on the machine
    plots = None

# Receivers on both integration paths of the core: off the axes (direct), and
# on or near an axis or with offsets differing by more than ten (turned frame).
RECEIVERS = [(1000.0, 1000.0), (1000.0, 500.0), (3000.0, 0.5), (-700.0, 2500.0), (20.0, -15000.0),
             (0.0, -800.0)]
FREQUENCIES = [1e4, 37.5, 3.3, 1e-4]

MODELS = {
    "example": None,  # examples/parame.in
    "anisotropic stack": csamt1d.Model(resistivity=[30.0, 1 / 0.3, 2000.0, 7.0],
                                       anisotropy=[2.0, 0.6, 1.0, 1.3], thickness=[120.0, 45.5, 900.0]),
    # Isotropic: "auto" takes the Hankel path, which the survey evaluates in
    # shared chunks of receivers and the package one evaluation at a time.
    "isotropic": csamt1d.Model(resistivity=[100.0, 10.0, 500.0], thickness=[500.0, 300.0]),
}


# Read as text: the status, the integration and the reliability columns
# (derived from the others; checked on their own below).
TEXT_COLUMNS = ("status", "integration", "rel_err_z", "rel_err_tipper", "r_over_delta", "zone")


def csv_rows(path):
    """The numeric columns' names, the text columns (TEXT_COLUMNS) by name, and
    the numeric columns as floats."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header = rows[0]
    text = [k for k, name in enumerate(header) if name in TEXT_COLUMNS]
    texts = {header[k]: [row[k] for row in rows[1:]] for k in text}
    # A failed evaluation's row has empty numbers.
    numbers = np.array([[float(v) if v else np.nan for k, v in enumerate(row) if k not in text] for row in rows[1:]])
    return [name for k, name in enumerate(header) if k not in text], texts, numbers


def python_rows(result):
    """The package's arrays laid out as the survey CSV's columns."""
    nr, nf = result.shape
    cols = [np.repeat(result.receivers[:, 0], nf), np.repeat(result.receivers[:, 1], nf),
            np.tile(result.frequencies, nr)]
    flat = lambda a: a.reshape(nr * nf, -1)  # noqa: E731
    for block in (flat(result.fields), flat(result.z), flat(result.tipper)):
        for k in range(block.shape[1]):
            cols += [block[:, k].real, block[:, k].imag]
    rho, phase = flat(result.rho_a), flat(result.phase)
    for k in range(4):
        cols += [rho[:, k], phase[:, k]]
    if result.field_errors is None:
        # The grid gives no estimates: the CSV writes nan.
        cols += [np.full(nr * nf, np.nan)] * 16
    else:
        errors = np.concatenate([flat(result.field_errors), flat(result.z_errors), flat(result.tipper_errors)],
                                axis=1)
        cols += list(errors.T)
    return np.column_stack(cols)


@pytest.mark.parametrize("integration", ["auto", "accurate", "grid"])
@pytest.mark.parametrize("name", MODELS)
def test_arrays_equal_the_survey_csv_bit_for_bit(name, integration, example_model, survey_exe, tmp_path):
    model = MODELS[name] or example_model
    model_file = tmp_path / "model.in"
    model.to_file(model_file)  # the survey tool reads what the package writes
    table = tmp_path / "survey.csv"
    args = [str(survey_exe), "--model", str(model_file), "--csv", str(table), "--threads", "3",
            "--integration", integration, "--freqs", ",".join(repr(f) for f in FREQUENCIES)]
    for x, y in RECEIVERS:
        args += ["--at", f"{x!r},{y!r}"]
    subprocess.run(args, check=True, capture_output=True, timeout=300)
    header, texts, expected = csv_rows(table)
    assert set(texts["status"]) == {"ok"}
    result = csamt1d.evaluate(model, RECEIVERS, FREQUENCIES, threads=2, integration=integration)
    assert result.integration == integration
    # The CSV names the integration each row took, as integration_used does.
    assert list(texts["integration"]) == list(result.integration_used.ravel())
    got = python_rows(result)
    assert len(header) == got.shape[1] == 3 + 20 + 12 + 8 + 16
    assert got.shape == expected.shape
    for k, column in enumerate(header):
        # Exact equality of the 64-bit values (the CSV holds shortest round-trip decimals).
        # nan only where both have it (the grid's estimates).
        assert np.array_equal(got[:, k], expected[:, k], equal_nan=True), f"column {column} differs"
    # The survey's relative error of Z is the one the package's plots judge by.
    rel_z = np.array([float(v) for v in texts["rel_err_z"]])
    if result.z_errors is None:
        assert np.isnan(rel_z).all()
    else:
        nr, nf = result.shape
        want = result.z_errors.reshape(nr * nf, 4).max(axis=1) / np.abs(result.z).reshape(nr * nf, 4).max(axis=1)
        np.testing.assert_allclose(rel_z, want, rtol=1e-15)
        if plots is not None:  # matplotlib is optional
            assert not plots.inaccurate(result).any()


def test_masked_failures_are_the_survey_tools_failed_rows(survey_exe, tmp_path):
    # The survey tool goes on after failed evaluations and names them in its
    # status column; evaluate(..., on_failure="mask") fails the same ones and
    # gives the others' numbers bit for bit.  An anisotropy of 1e73 underflows
    # on the grid at the lower frequencies only.
    model = csamt1d.Model(conductivity=[0.01], anisotropy=[1e73])
    receivers = [(1000.0, 1000.0), (500.0, 200.0)]
    freqs = [1e4, 1e3, 100.0, 10.0, 1.0, 0.1]
    model_file = tmp_path / "model.in"
    model.to_file(model_file)
    table = tmp_path / "survey.csv"
    args = [str(survey_exe), "--model", str(model_file), "--csv", str(table), "--threads", "2",
            "--integration", "grid", "--freqs", ",".join(map(repr, freqs))]
    for x, y in receivers:
        args += ["--at", f"{x!r},{y!r}"]
    run = subprocess.run(args, capture_output=True, text=True, timeout=300)
    assert run.returncode != 0, "some evaluations were to fail"
    header, texts, expected = csv_rows(table)
    tool_failed = np.array([status != "ok" for status in texts["status"]])
    assert tool_failed.any() and not tool_failed.all()

    with pytest.warns(csamt1d.FailureWarning, match=f"{tool_failed.sum()} of 12 evaluations failed"):
        result = csamt1d.evaluate(model, receivers, freqs, threads=3, on_failure="mask", integration="grid")
    np.testing.assert_array_equal(result.failed.ravel(), tool_failed)
    got = python_rows(result)
    assert np.array_equal(got[~tool_failed, 3:], expected[~tool_failed, 3:], equal_nan=True)  # the grid: nan estimates
    assert np.isnan(got[tool_failed, 3:]).all() and np.isnan(expected[tool_failed, 3:]).all()
    assert [(e.receiver, e.frequency) for e in result.failures] == [divmod(i, 6) for i in np.flatnonzero(tool_failed)]
    assert all(isinstance(e, csamt1d.NumericalError) for e in result.failures)

    # Stopping instead: the first of them, whatever the number of threads.
    with pytest.raises(csamt1d.NumericalError) as err:
        csamt1d.evaluate(model, receivers, freqs, threads=5, integration="grid")
    assert (err.value.receiver, err.value.frequency) == (result.failures[0].receiver, result.failures[0].frequency)


def parse_complex(text):
    re, im = text.strip().strip("()").split(",")
    return complex(float(re), float(im))


def test_impedances_equal_csamt1d_imped_out_bit_for_bit(example_model, survey_exe, source_root, tmp_path):
    # csamt1d itself (the grid integration): the example model at
    # (1000, 1000) m, its nine frequencies, imped.out records in shortest
    # round-trip form.
    program = survey_exe.with_name("csamt1d")
    if not program.is_file():
        pytest.fail(f"no csamt1d beside {survey_exe}")
    shutil.copy(source_root / "examples" / "parame.in", tmp_path / "parame.in")
    subprocess.run([str(program)], cwd=tmp_path, check=True, capture_output=True, timeout=300)
    records = (tmp_path / "imped.out").read_text().split()
    assert len(records) == 63
    passes = [records[k:k + 7] for k in range(0, 63, 7)]
    freqs = [float(p[0]) for p in passes]
    expected = np.array([[parse_complex(v) for v in p[1:]] for p in passes])  # Zxx Zxy Zyx Zyy A B

    r = csamt1d.evaluate(example_model, [(1000.0, 1000.0)], freqs, integration="grid")
    got = np.concatenate([r.z[0].reshape(9, 4), r.tipper[0]], axis=1)
    assert got.tobytes() == expected.tobytes()


def test_the_thread_bound_is_the_survey_tools(example_model, survey_exe, source_root, tmp_path):
    # One bound for both: the largest count each takes, the next refused by both.
    model_file = source_root / "examples" / "parame.in"
    common = [str(survey_exe), "--model", str(model_file), "--at", "1000,1000", "--freqs", "10",
              "--integration", "grid", "--csv", str(tmp_path / "t.csv")]
    top = subprocess.run(common + ["--threads", str(csamt1d.MAX_THREADS)], capture_output=True, text=True)
    assert top.returncode == 0, top.stderr
    beyond = subprocess.run(common + ["--threads", str(csamt1d.MAX_THREADS + 1)], capture_output=True, text=True)
    assert beyond.returncode == 2
    assert f"from 1 to {csamt1d.MAX_THREADS}" in beyond.stderr
    r = csamt1d.evaluate(example_model, [(1000.0, 1000.0)] * 3, [10.0], threads=csamt1d.MAX_THREADS,
                         integration="grid")
    assert r.threads == 3  # never more workers than evaluations
    with pytest.raises(ValueError, match=f"at most {csamt1d.MAX_THREADS}"):
        csamt1d.evaluate(example_model, [(1000.0, 1000.0)], [10.0], threads=csamt1d.MAX_THREADS + 1)
