"""Model: both spellings of the layers, validation naming the layer, model files."""

import pickle

import numpy as np
import pytest

import csamt1d
from csamt1d import Model, ModelError, ModelFileError


def test_resistivity_and_conductivity_spellings_give_the_same_model(example_model):
    by_sigma = Model(conductivity=[0.01, 0.1, 0.002], anisotropy=[1, 1.5, 1], thickness=[500, 300])
    by_rho = Model(resistivity=[100, 10, 500], anisotropy=[1, 1.5, 1], thickness=[500, 300])
    by_rows = Model.from_layers([(0.01, 1, 500), (0.1, 1.5, 300), (0.002, 1)])
    assert by_sigma == by_rho == by_rows == example_model
    np.testing.assert_array_equal(by_rho.resistivity, [100, 10, 500])
    np.testing.assert_array_equal(by_rho.depth, [500, 800])
    assert Model([0.01]).layers == [(0.01, 1.0, 0.0)]  # a uniform half-space, isotropic by default


@pytest.mark.parametrize("kwargs, layer, words", [
    (dict(conductivity=[0.01, 0.0, 0.1], thickness=[10, 10]), 2, "conductivity"),
    (dict(conductivity=[0.01, 0.1], anisotropy=[1, -1.5], thickness=[10]), 2, "anisotropy"),
    (dict(conductivity=[0.01, 0.1, 0.1], thickness=[10, np.nan]), 2, "thickness"),
    (dict(conductivity=[0.01, 0.1, 0.1], thickness=[0.0, 5]), 1, "thickness"),
    (dict(conductivity=[np.inf]), 1, "conductivity"),
    (dict(resistivity=[100, 0.0], thickness=[10]), 2, "resistivity"),
    (dict(resistivity=[-5.0]), 1, "resistivity"),
    (dict(resistivity=[1e-320]), 1, "conductivity"),  # 1/rho is not finite
    (dict(conductivity=[0.01] * 34, thickness=[1.0] * 33), None, "33"),
    (dict(conductivity=[]), None, "layers"),
    (dict(conductivity=[0.01, 0.1], thickness=[10, 20]), None, "thickness has 2 values"),
    (dict(conductivity=[0.01, 0.1], anisotropy=[1, 1, 1], thickness=[10]), None, "anisotropy has 3"),
    (dict(conductivity=[0.01], resistivity=[100]), None, "not both"),
    (dict(), None, "neither"),
    (dict(conductivity=[[0.01, 0.1]]), None, "one-dimensional"),
    (dict(conductivity=["a lot"]), None, "real numbers"),
])
def test_invalid_layers_raise_model_error_naming_the_layer(kwargs, layer, words):
    with pytest.raises(ModelError, match=words) as err:
        Model(**kwargs)
    assert err.value.layer == layer
    if layer is not None:
        assert f"layer {layer}" in str(err.value)
    assert isinstance(err.value, ValueError)


def test_from_layers_refuses_a_row_without_thickness_above_the_basement():
    with pytest.raises(ModelError, match="layer 1") as err:
        Model.from_layers([(0.01, 1.0), (0.1, 1.0)])
    assert err.value.layer == 1


@pytest.mark.parametrize("text, words", [
    ("3\n0.01 1 500\n0.1 1.5\n", "line 3"),                              # ends early
    ("2\n0.01 abc 500\n0.1 1\n", r"line 2.*abc"),                        # not a number
    ("34\n", "line 1.*34"),                                               # layer count
    ("2\n0.01 1 0.0d0\n0.1 1\n", r"line 2.*thickness of layer 1.*0\.0d0"),  # zero thickness
])
def test_model_text_errors_name_the_file_line_and_layer(text, words):
    with pytest.raises(ModelFileError, match=words) as err:
        Model.from_text(text, "survey.in")
    assert str(err.value).startswith("survey.in")


def test_missing_model_file_is_a_model_file_error(tmp_path):
    with pytest.raises(ModelFileError, match="cannot open"):
        Model.from_file(tmp_path / "absent.in")


def test_model_file_round_trip_is_exact(tmp_path):
    # Values whose shortest decimal forms need all 17 digits, or an exponent.
    m = Model(conductivity=[1 / 3, 0.1 + 0.2, 1e-7, 12345.678901234567],
              anisotropy=[1.0, np.sqrt(2), 0.7071067811865476, 3e5],
              thickness=[1 / 7, 2.5e-3, 1e6])
    path = tmp_path / "model.in"
    m.to_file(path)
    again = Model.from_file(path)
    assert again == m
    assert again.layers == m.layers  # every bit, not just ==
    assert pickle.loads(pickle.dumps(m)) == m
    assert eval(repr(m), {"csamt1d": csamt1d}) == m


def test_written_model_file_reads_the_same_as_the_example(example_model, tmp_path):
    # The reader takes the first line's trailing comment and the basement line.
    text = example_model.to_text()
    assert text.splitlines()[0].startswith("3 ")
    assert Model.from_text(text) == example_model
