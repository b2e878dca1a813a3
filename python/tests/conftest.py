"""Fixtures of the csamt1d package tests.

The survey tool is taken from $CSAMT1D_SURVEY, else from build/csamt1d-survey
of the source tree; the tests that compare with it are skipped only when
neither names an existing program and $CSAMT1D_SURVEY is unset (CI sets it, so
there a missing tool fails).
"""

import os
from pathlib import Path

import pytest

import csamt1d

ROOT = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def source_root():
    return ROOT


@pytest.fixture(scope="session")
def example_model():
    """examples/parame.in: 100 ohm m, 500 m over an anisotropic (1.5) 10 ohm m, 300 m, over 500 ohm m."""
    return csamt1d.Model.from_file(ROOT / "examples" / "parame.in")


@pytest.fixture(scope="session")
def survey_exe():
    named = os.environ.get("CSAMT1D_SURVEY")
    path = Path(named) if named else ROOT / "build" / "csamt1d-survey"
    if not path.is_file():
        if named:
            pytest.fail(f"CSAMT1D_SURVEY={named} is not a program")
        pytest.skip(f"no survey tool at {path} (build the project or set CSAMT1D_SURVEY)")
    return path
