"""Opening and closing, and what an open printer tells about itself."""

from __future__ import annotations

import pytest

import morvane
from conftest import PORT


def test_open_reports_the_printer_and_close_ends_the_connection(vp) -> None:
    with morvane.Printer(port=PORT, baud=115200) as p:
        assert p.model is morvane.Model.ZL72
        assert p.model.label == "ZL-72"
        info = p.info
        assert info.model == morvane.Model.ZL72
        assert info.model_enum is morvane.Model.ZL72
        assert info.paper_width == p.paper_width == 576
        assert 100 <= info.firmware_version <= 999
        assert info.name
        assert len(info.capability_flags) == 13
        assert 0 <= p.sensors <= 255
    assert p.closed
    with pytest.raises(morvane.PrinterError) as failure:
        p.cut()
    assert failure.value.code == morvane.Result.TIMEOUT
    # The port is free again for the next connection.
    with morvane.Printer(port=PORT) as again:
        assert again.model is morvane.Model.ZL72


def test_second_open_is_refused_and_leaves_the_first_connection_working(vp) -> None:
    with morvane.Printer(port=PORT) as p:
        with pytest.raises(morvane.PrinterError) as failure:
            morvane.Printer(port=PORT)
        assert failure.value.code == morvane.Result.PORT_OPEN
        assert p.paper_width == 576


def test_exception_inside_the_block_still_closes(vp) -> None:
    with pytest.raises(RuntimeError):
        with morvane.Printer(port=PORT) as p:
            raise RuntimeError("caller's own failure")
    assert p.closed
    morvane.Printer(port=PORT).close()


def test_open_without_a_device_fails_with_the_port_code(monkeypatch) -> None:
    monkeypatch.setenv("MORVANE_COM9", "/nonexistent/tty")
    with pytest.raises(morvane.PrinterError) as failure:
        morvane.Printer(port=9)
    assert failure.value.code == morvane.Result.PORT
    assert failure.value.message == morvane.result_text(-3)


def test_flat_exports_are_declared() -> None:
    lib = morvane.library()
    assert lib.quil_OpenPrinter.argtypes and lib.quil_OpenPrinter.restype is not None
    # No printer open: the newer family answers -6, the older -1.
    assert lib.quil_GetPaperWidth() == -6
    assert lib.PrnPaperWidth() == -1
    name = __import__("ctypes").create_string_buffer(32)
    assert lib.quil_bcr_Type2Text(8, name) == 0 and name.value


def test_progress_handler_has_the_calling_convention_of_the_exports() -> None:
    # On 32-bit Windows the exports, and so the handler they call, are __stdcall.
    from morvane import _library

    exports = type(morvane.library().quil_SetProgressHandler)
    assert getattr(_library.PROGRESS_HANDLER, "_flags_") == getattr(exports, "_flags_")


def test_connection_state_tells_a_printer_that_hung_up(vp) -> None:
    with morvane.Printer(port=PORT) as p:
        assert p.connection_state() is morvane.ConnectionState.CONNECTED
        assert vp.control("hangup") == "ok"
        with pytest.raises(morvane.PrinterError):
            p.cut()
        assert p.connection_state() is morvane.ConnectionState.LOST
    with pytest.raises(morvane.PrinterError) as failure:
        p.connection_state()
    assert failure.value.code == morvane.Result.TIMEOUT
