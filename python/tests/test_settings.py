"""The settings mapping against the virtual printer's configuration."""

from __future__ import annotations

import pytest

import morvane
from conftest import PORT


def test_changed_setting_survives_commit_and_reconnect(start_printer) -> None:
    start_printer("ZL-72", "--firmware", "167")  # a firmware with WiFi
    with morvane.Printer(port=PORT) as p:
        assert p.settings["Print:Density"] == "100"
        p.settings["Print:Density"] = 120
        p.settings["WiFi:NetworkSSID"] = "Back office"
        p.settings.commit()
    with morvane.Printer(port=PORT) as p:
        assert p.settings["print:density"] == "120"
        assert p.settings["WiFi:NetworkSSID"] == "Back office"


def test_mapping_view_lists_the_models_settings(printer: morvane.Printer) -> None:
    names = list(printer.settings)
    assert "Print:Density" in names
    assert set(names) <= set(morvane.SETTING_NAMES)
    values = dict(printer.settings)
    assert values["Print:Density"] == "100"
    assert "No:Such" not in printer.settings
    assert printer.settings.get("No:Such", "absent") == "absent"


def test_unknown_setting_raises_with_its_code(printer: morvane.Printer) -> None:
    with pytest.raises(KeyError):
        printer.settings["No:Such"]
    with pytest.raises(morvane.UnknownSettingError) as failure:
        printer.settings["No:Such"] = "1"
    assert failure.value.code == morvane.Result.NOT_SUPPORTED
    with pytest.raises(TypeError):
        del printer.settings["Print:Density"]


def test_first_access_of_a_connection_may_be_a_set(start_printer) -> None:
    start_printer("ZL-72", "--firmware", "167")
    with morvane.Printer(port=PORT) as p:
        p.settings["Print:Density"] = "120"
        p.settings["WiFi:NetworkSSID"] = "Shop"
        p.settings.commit()
    with morvane.Printer(port=PORT) as p:
        p.settings["print:density"] = 90  # another name's case, another connection
        assert p.settings["Print:Density"] == "90"
        assert p.settings["WiFi:NetworkSSID"] == "Shop"
        with pytest.raises(morvane.UnknownSettingError):
            p.settings["No:Such"] = "1"
