"""The build backend of the morvane package (PEP 517 and PEP 660).

The package is plain Python, so it is built with the standard library
alone: ``pip install ./python`` needs no setuptools or wheel, nothing from
the network, and works with any Python that has pip. The metadata is the
``[project]`` table of pyproject.toml; the version is the one in
morvane/_version.py, which the folder carries wherever it is copied.
"""

from __future__ import annotations

import base64
import gzip
import hashlib
import io
import os
import pathlib
import re
import sys
import tarfile
import time
import zipfile
from typing import Any, Dict, List, Optional, Tuple

if sys.version_info >= (3, 11):
    import tomllib
else:  # build-system.requires brings tomli
    import tomli as tomllib

__all__ = [
    "build_editable",
    "build_sdist",
    "build_wheel",
    "get_requires_for_build_editable",
    "get_requires_for_build_sdist",
    "get_requires_for_build_wheel",
    "version",
]

HERE = pathlib.Path(__file__).resolve().parent
PACKAGE = "morvane"
# Pure Python for every interpreter of version 3.
TAG = "py3-none-any"

_File = Tuple[str, bytes]


def version() -> str:
    """The package's version, from morvane/_version.py."""
    path = HERE / PACKAGE / "_version.py"
    match = re.search(r'^__version__ = "([^"]+)"$', path.read_text(encoding="utf-8"), re.MULTILINE)
    if not match:
        raise RuntimeError(f"{path}: no __version__ line")
    return match.group(1)


def _project() -> Dict[str, Any]:
    with open(HERE / "pyproject.toml", "rb") as file:
        project: Dict[str, Any] = tomllib.load(file)["project"]
    if "version" in project or "version" not in project.get("dynamic", []):
        raise RuntimeError("pyproject.toml: the version must be dynamic (it is in morvane/_version.py)")
    return project


def _metadata() -> bytes:
    """The core metadata (PKG-INFO, METADATA) of pyproject.toml's [project]."""
    project = _project()
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {version()}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    if "text" in project.get("license", {}):
        lines.append(f"License: {project['license']['text']}")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    lines += [f"Classifier: {classifier}" for classifier in project.get("classifiers", [])]
    lines += [f"Requires-Dist: {requirement}" for requirement in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        for requirement in requirements:
            requirement, _, marker = requirement.partition(";")
            condition = f'extra == "{extra}"' + (f" and ({marker.strip()})" if marker else "")
            lines.append(f"Requires-Dist: {requirement.strip()}; {condition}")
    readme = project.get("readme")
    description = ""
    if readme is not None:
        if not isinstance(readme, str):
            raise RuntimeError("pyproject.toml: readme must name a file")
        kind = "text/markdown" if readme.endswith(".md") else "text/plain"
        lines.append(f"Description-Content-Type: {kind}")
        description = (HERE / readme).read_text(encoding="utf-8")
    return ("\n".join(lines) + "\n\n" + description).encode("utf-8")


def _package_files() -> List[_File]:
    folder = HERE / PACKAGE
    paths = sorted(folder.glob("*.py")) + [folder / "py.typed"]
    return [(f"{PACKAGE}/{path.name}", path.read_bytes()) for path in paths]


def _name() -> str:
    return f"{PACKAGE}-{version()}"


def _timestamp() -> int:
    # Archives of the same sources are the same bytes (SOURCE_DATE_EPOCH,
    # as reproducible builds set it, otherwise the earliest a zip can hold).
    return max(int(os.environ.get("SOURCE_DATE_EPOCH", "315532800")), 315532800)


def _record_hash(data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
    return "sha256=" + digest.decode("ascii")


def _write_wheel(directory: str, files: List[_File]) -> str:
    dist_info = f"{_name()}.dist-info"
    wheel = f"Wheel-Version: 1.0\nGenerator: morvane_build\nRoot-Is-Purelib: true\nTag: {TAG}\n"
    files = files + [(f"{dist_info}/METADATA", _metadata()), (f"{dist_info}/WHEEL", wheel.encode("ascii"))]
    record = "".join(f"{path},{_record_hash(data)},{len(data)}\n" for path, data in files)
    files.append((f"{dist_info}/RECORD", (record + f"{dist_info}/RECORD,,\n").encode("utf-8")))
    filename = f"{_name()}-{TAG}.whl"
    stamp = _timestamp()
    with zipfile.ZipFile(os.path.join(directory, filename), "w", zipfile.ZIP_DEFLATED) as archive:
        for path, data in files:
            entry = zipfile.ZipInfo(path, date_time=_zip_time(stamp))
            entry.external_attr = 0o644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data)
    return filename


def _zip_time(stamp: int) -> Tuple[int, int, int, int, int, int]:
    moment = time.gmtime(stamp)
    return (moment.tm_year, moment.tm_mon, moment.tm_mday, moment.tm_hour, moment.tm_min, moment.tm_sec)


# ---- the hooks pip calls ---------------------------------------------------


def get_requires_for_build_wheel(config_settings: Optional[Dict[str, Any]] = None) -> List[str]:
    return []


def get_requires_for_build_sdist(config_settings: Optional[Dict[str, Any]] = None) -> List[str]:
    return []


def get_requires_for_build_editable(config_settings: Optional[Dict[str, Any]] = None) -> List[str]:
    return []


def build_wheel(
    wheel_directory: str,
    config_settings: Optional[Dict[str, Any]] = None,
    metadata_directory: Optional[str] = None,
) -> str:
    return _write_wheel(wheel_directory, _package_files())


def build_editable(
    wheel_directory: str,
    config_settings: Optional[Dict[str, Any]] = None,
    metadata_directory: Optional[str] = None,
) -> str:
    # The package stays where it is: a path file puts its folder on sys.path.
    return _write_wheel(wheel_directory, [(f"{PACKAGE}.pth", f"{HERE}\n".encode("utf-8"))])


def build_sdist(sdist_directory: str, config_settings: Optional[Dict[str, Any]] = None) -> str:
    sources = ["pyproject.toml", "README.md", pathlib.Path(__file__).name]
    files: List[_File] = [(name, (HERE / name).read_bytes()) for name in sources]
    files += _package_files()
    files += [(f"tests/{path.name}", path.read_bytes()) for path in sorted((HERE / "tests").glob("*.py"))]
    files.append(("PKG-INFO", _metadata()))
    filename = f"{_name()}.tar.gz"
    stamp = _timestamp()
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.PAX_FORMAT) as archive:
        for path, data in files:
            entry = tarfile.TarInfo(f"{_name()}/{path}")
            entry.size, entry.mtime, entry.mode = len(data), stamp, 0o644
            archive.addfile(entry, io.BytesIO(data))
    with open(os.path.join(sdist_directory, filename), "wb") as file:
        with gzip.GzipFile(fileobj=file, mode="wb", mtime=stamp, filename="") as compressed:
            compressed.write(buffer.getvalue())
    return filename
