"""The binding keeps no list of setting names, model names or result
texts: what it shows is what the library's exports hand out."""

from __future__ import annotations

import ctypes
import pathlib
from typing import List

import morvane

PACKAGE = pathlib.Path(morvane.__file__).resolve().parent


def _exported_keys() -> List[str]:
    lib = morvane.library()
    keys = []
    for index in range(lib.quil_GetSettingCount()):
        buffer = ctypes.create_string_buffer(50)
        assert lib.quil_GetSettingKey(index, buffer, 50, None) > 0
        keys.append(buffer.value.decode())
    return keys


def _exported_models() -> List[str]:
    lib = morvane.library()
    names = []
    for model in range(lib.quil_GetModelCount()):
        buffer = ctypes.create_string_buffer(16)
        assert lib.quil_GetModelName(model, buffer, 16) > 0
        names.append(buffer.value.decode())
    return names


def _result_texts() -> List[str]:
    return sorted({morvane.library().quil_GetResultText(code).decode() for code in range(-30, 1)})


def test_setting_names_are_the_librarys() -> None:
    keys = _exported_keys()
    assert len(keys) == 75
    assert list(morvane.SETTING_NAMES) == keys
    assert morvane.SETTING_NAMES == tuple(keys)
    assert len(morvane.SETTING_NAMES) == 75
    assert morvane.SETTING_NAMES[13] == keys[13]
    assert morvane.SETTING_NAMES[-2:] == tuple(keys[-2:])
    assert "Print:Density" in morvane.SETTING_NAMES


def test_model_labels_are_the_librarys() -> None:
    assert [model.label for model in morvane.Model] == _exported_models()
    assert [model.value for model in morvane.Model] == list(range(morvane.library().quil_GetModelCount()))


def test_the_package_source_holds_no_list_of_the_librarys_names() -> None:
    for group in (_exported_keys(), _exported_models(), _result_texts()):
        for source in PACKAGE.glob("*.py"):
            text = source.read_text()
            found = [name for name in group if f'"{name}"' in text]
            # One name may stand in an example; two make a list.
            assert len(found) < 2, f"{source.name} lists {found}"


def test_importing_the_package_loads_no_library() -> None:
    import subprocess
    import sys

    shown = subprocess.run(
        [sys.executable, "-c", "import morvane, morvane._library as l; print(l._library is None)"],
        capture_output=True,
        text=True,
        env={"MORVANE_LIBRARY": "/nonexistent/library.so", "PYTHONPATH": str(PACKAGE.parent)},
        check=True,
    )
    assert shown.stdout.strip() == "True"
