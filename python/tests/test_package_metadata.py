"""The package's version and types: one version number for the Python package, its compiled module, the installed
distribution and the programs; py.typed and the stub of the compiled module beside it, the stub naming what the
module defines with the module's own parameters, value types and result keys."""

import ast
import importlib.metadata
import re
import subprocess
from pathlib import Path

import numpy as np
import pytest

import csamt1d
from csamt1d import _core

PACKAGE_DIR = Path(csamt1d.__file__).resolve().parent
STUB = PACKAGE_DIR / "_core.pyi"


@pytest.fixture(scope="module")
def project_version(source_root):
    return (source_root / "VERSION").read_text().splitlines()[0]


def test_one_version_number(project_version, survey_exe):
    assert csamt1d.__version__ == project_version
    assert _core.__version__ == project_version
    # The distribution that pip installed, when this package is the installed one.
    try:
        dist = importlib.metadata.distribution("csamt1d")
    except importlib.metadata.PackageNotFoundError:
        dist = None
    if dist is not None and Path(dist.locate_file("csamt1d/__init__.py")).resolve() == PACKAGE_DIR / "__init__.py":
        assert dist.version == project_version
    for program in (survey_exe, survey_exe.parent / "csamt1d"):
        if program.is_file():
            out = subprocess.run([program, "--version"], capture_output=True, text=True, check=True, timeout=60)
            assert out.stdout == f"{program.name} {project_version}\n"


def test_typing_files_lie_beside_the_module():
    assert (PACKAGE_DIR / "py.typed").is_file()
    assert STUB.is_file()
    assert Path(_core.__file__).resolve().parent == PACKAGE_DIR


# --- the stub against the compiled module ---------------------------------------------------------------------

def _stub():
    return ast.parse(STUB.read_text(), filename=str(STUB))


def _split_top_level(text):
    """Splits `text` at the commas outside brackets."""
    parts, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    if text[start:].strip():
        parts.append(text[start:].strip())
    return parts


def _native_parameters(obj, name):
    """(name, type, has default) of each parameter in the signature pybind11 writes as the docstring's first line."""
    first = obj.__doc__.splitlines()[0]
    m = re.fullmatch(rf"{name}\((.*)\) -> .*", first)
    assert m, f"no signature in the docstring of {name}: {first!r}"
    params = []
    for p in _split_top_level(m.group(1)):
        head, _, default = p.partition(" = ")
        pname, _, ptype = head.partition(": ")
        params.append((pname, ptype, bool(default)))
    return params


def _stub_parameters(fn: ast.FunctionDef):
    args = fn.args.posonlyargs + fn.args.args
    defaults = [False] * (len(args) - len(fn.args.defaults)) + [True] * len(fn.args.defaults)
    return [(a.arg, ast.unparse(a.annotation) if a.annotation else "", d) for a, d in zip(args, defaults)]


def _check_signature(native, name, stub_fn, is_method):
    want = _native_parameters(native, name)
    got = _stub_parameters(stub_fn)
    if is_method:
        assert got[0][0] == "self" and want[0][0] == "self", name
        want, got = want[1:], got[1:]
    assert [(p, d) for p, _, d in got] == [(p, d) for p, _, d in want], f"parameters of {name}"
    # Scalars typed alike; containers and arrays are the stub's finer types of pybind11's.
    for (p, stub_type, _), (_, native_type, _) in zip(got, want):
        if native_type in ("int", "float", "str", "bool"):
            assert stub_type == native_type, f"{name}({p}): the stub says {stub_type}, the module {native_type}"


def _public(names):
    return {n for n in names if not n.startswith("_")} | ({"__version__"} & set(names))


def test_stub_names_what_the_module_defines():
    tree = _stub()
    stub_names = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            stub_names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            stub_names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            stub_names.update(t.id for t in node.targets)
    assert _public(stub_names) == _public(dir(_core))

    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            _check_signature(getattr(_core, node.name), node.name, node, is_method=False)
        elif isinstance(node, ast.ClassDef) and not node.name.startswith("_"):
            cls = getattr(_core, node.name)
            members = {n.name: n for n in node.body if isinstance(n, ast.FunctionDef)}
            native_members = _public(vars(cls)) | ({"__init__"} & set(vars(cls)))
            assert _public(members) | ({"__init__"} & set(members)) == native_members, node.name
            for mname, fn in members.items():
                decorators = {ast.unparse(d) for d in fn.decorator_list}
                native = vars(cls)[mname]
                if "property" in decorators:
                    assert isinstance(native, property), f"{node.name}.{mname} is no property"
                elif "staticmethod" in decorators:
                    assert isinstance(native, staticmethod), f"{node.name}.{mname} is not static"
                    _check_signature(getattr(cls, mname), mname, fn, is_method=False)
                else:
                    _check_signature(native, mname, fn, is_method=True)


def test_stub_module_values_have_their_types():
    types = {"str": str, "float": float, "int": int}
    for node in _stub().body:
        if isinstance(node, ast.AnnAssign) and ast.unparse(node.annotation) in types:
            assert type(getattr(_core, node.target.id)) is types[ast.unparse(node.annotation)], node.target.id
    names = _core.integration_names
    assert isinstance(names, list) and all(isinstance(i, int) and isinstance(n, str) for i, n in names)


def _result_keys():
    """The keys of the stub's evaluate result with their annotations."""
    cls = next(n for n in _stub().body if isinstance(n, ast.ClassDef) and n.name == "_EvaluateResult")
    return {n.target.id: ast.unparse(n.annotation) for n in cls.body if isinstance(n, ast.AnnAssign)}


@pytest.mark.parametrize("integration", ["auto", "grid"])
def test_evaluate_returns_the_stubs_result(integration):
    keys = _result_keys()
    half_space = _core.Model([(0.01, 1.0, 0.0)])
    out = _core.evaluate([half_space], np.array([[1000.0, 500.0]]), np.array([10.0]), 1, integration, False)
    assert set(out) == set(keys)
    for key, annotation in keys.items():
        value = out[key]
        if value is None:
            assert annotation.startswith("Optional["), key
            continue
        m = re.search(r"NDArray\[np\.(\w+)\]", annotation)
        if m:
            assert isinstance(value, np.ndarray) and value.dtype == np.dtype(m.group(1)), (key, value.dtype)
        elif annotation in ("str", "int"):
            assert type(value) is {"str": str, "int": int}[annotation], key
        elif annotation.startswith("list["):
            assert isinstance(value, list), key
    # A receiver refused before anything runs: the failure alone.
    refused = _core.evaluate([half_space], np.array([[0.0, 0.0]]), np.array([10.0]), 1, "auto", False)
    assert set(refused) == {"failure"} and refused["failure"][0] == "receiver"
