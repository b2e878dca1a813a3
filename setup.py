"""Builds the csamt1d extension module through the project's CMake build.

The core library must be compiled with the flags CMakeLists.txt sets (IEEE
semantics, no contraction of multiply-adds), so that the package gives the
command-line tools' numbers bit for bit; building it here through CMake keeps
one definition of those flags.  Environment:
  CMAKE                       the cmake program (default: cmake on PATH)
  CMAKE_BUILD_PARALLEL_LEVEL  parallel compile jobs (default: every core)
"""

import os
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        # The folder in which setuptools expects csamt1d/_core*.so.
        package_dir = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build_dir = Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        cmake = os.environ.get("CMAKE", "cmake")
        configure = [
            cmake, "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DCSAMT_BUILD_TESTS=OFF", "-DCSAMT_BUILD_BENCH=OFF",
            "-DCSAMT_BUILD_PYTHON=ON", "-DCSAMT_PYTHON_REQUIRED=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
            f"-DCSAMT_PYTHON_OUTPUT_DIR={package_dir}",
        ]
        try:
            import pybind11
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass  # CMake looks for pybind11's own config files
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(configure, check=True)
        subprocess.run([cmake, "--build", str(build_dir), "--target", "_core", "-j", jobs], check=True)


setup(
    ext_modules=[CMakeExtension("csamt1d._core")],
    cmdclass={"build_ext": CMakeBuild},
    # setuptools' own build tree apart from the CMake build/ of the project.
    options={"build": {"build_base": "build/python-setuptools"}},
)
