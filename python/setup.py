"""Build hook: the package carries the version of the C library it binds.

The version is read from the project's CMakeLists.txt beside this folder
(or from MORVANE_VERSION) and written into morvane/_version.py of the
built package, so the source tree keeps no copy that could drift.
"""

import os
import pathlib
import re

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = pathlib.Path(__file__).resolve().parent


def project_version() -> str:
    given = os.environ.get("MORVANE_VERSION")
    if given:
        return given
    cmake_lists = HERE.parent / "CMakeLists.txt"
    match = re.search(r"project\(\s*tarvPPMorvane\s+VERSION\s+([0-9][0-9.]*)", cmake_lists.read_text())
    if not match:
        raise RuntimeError(f"no project version in {cmake_lists}; set MORVANE_VERSION")
    return match.group(1)


VERSION = project_version()


class BuildPyWithVersion(build_py):
    def run(self) -> None:
        super().run()
        target = pathlib.Path(self.build_lib) / "morvane" / "_version.py"
        target.write_text(f'__version__ = "{VERSION}"\n')


setup(version=VERSION, cmdclass={"build_py": BuildPyWithVersion})
