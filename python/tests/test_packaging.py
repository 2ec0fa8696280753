"""The package builds and installs from a copy of its folder, offline, with
nothing but pip: no setuptools, no wheel, nothing beside the folder."""

from __future__ import annotations

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile

import pytest

import morvane

SOURCE = pathlib.Path(__file__).resolve().parents[1]


def pip(*args: str, cwd: pathlib.Path) -> None:
    # --no-index: nothing may come from the network; build isolation stays on,
    # as it is for a plain `pip install ./python`.
    subprocess.run([sys.executable, "-m", "pip", *args, "--no-index", "--no-deps", "-q"], cwd=cwd, check=True)


def test_copied_folder_and_its_source_archive_build_the_same_wheel(tmp_path: pathlib.Path) -> None:
    copy = tmp_path / "elsewhere" / "morvane"
    shutil.copytree(SOURCE, copy, ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    direct = tmp_path / "direct"
    pip("wheel", "-w", str(direct), str(copy), cwd=tmp_path)
    (wheel,) = direct.glob("*.whl")
    version = re.search(r'__version__ = "(.+)"', (copy / "morvane/_version.py").read_text())
    assert version, "no version in the package"
    assert wheel.name == f"morvane-{version.group(1)}-py3-none-any.whl"

    # The source archive, made by the build backend as a frontend calls it.
    archives = tmp_path / "archives"
    archives.mkdir()
    made = subprocess.run(
        [sys.executable, "-c", f"import morvane_build; print(morvane_build.build_sdist({str(archives)!r}))"],
        cwd=copy, check=True, capture_output=True, text=True,
    ).stdout.strip()  # fmt: skip
    with tarfile.open(archives / made) as archive:
        archive.extractall(tmp_path / "unpacked")
    unpacked = tmp_path / "unpacked" / made.removesuffix(".tar.gz")
    assert (unpacked / "PKG-INFO").is_file() and (unpacked / "tests/test_packaging.py").is_file()
    from_archive = tmp_path / "from-archive"
    pip("wheel", "-w", str(from_archive), str(unpacked), cwd=tmp_path)
    assert (from_archive / wheel.name).read_bytes() == wheel.read_bytes()

    site = tmp_path / "site"
    pip("install", "--target", str(site), str(wheel), cwd=tmp_path)
    assert (site / "morvane/py.typed").is_file()
    shown = subprocess.run(
        [sys.executable, "-c", "import morvane; print(morvane.__version__, morvane.__file__)"],
        cwd=tmp_path, env={**os.environ, "PYTHONPATH": str(site)}, check=True, capture_output=True, text=True,
    ).stdout.split()  # fmt: skip
    assert shown == [version.group(1), str(site / "morvane/__init__.py")]


def test_library_carries_the_version_of_the_package() -> None:
    # The library's file name ends in its version, which the build reads
    # from the package: one version for both.
    library = pathlib.Path(morvane.library_name())
    if not sys.platform.startswith("linux") or not library.exists():
        pytest.skip("needs MORVANE_LIBRARY naming a built library on Linux")
    assert os.path.realpath(library).endswith(f".so.{morvane.__version__}")
