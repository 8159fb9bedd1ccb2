"""Builds the compiled part of the Python package with CMake (the project's own build)."""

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
        target_dir = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build_dir = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(
            [
                "cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                "-DVARNHOLT_TESTS=OFF", f"-DPython_EXECUTABLE={sys.executable}",
                f"-DVARNHOLT_PYTHON_OUTPUT_DIR={target_dir}",
            ],
            check=True,
        )
        jobs = str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_varnholt", "-j", jobs], check=True)


setup(ext_modules=[CMakeExtension("varnholt._varnholt")], cmdclass={"build_ext": CMakeBuild})
