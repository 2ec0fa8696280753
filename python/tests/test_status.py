"""The printer's status and waiting for a receipt to be printed, with the
virtual printer's paper and cover changed through its control socket."""

from __future__ import annotations

from typing import List

import pytest

import morvane
from conftest import PORT
from receipts import Receipt


def test_status_of_a_printer_with_paper(printer: morvane.Printer) -> None:
    status = printer.status
    assert (status.paper_near_end, status.paper_out, status.cover_open) == (False, False, False)
    assert status.framed and status.sensor == 0
    assert status.battery_percent is None  # a ZL-72 has no battery


def test_battery_of_a_mobile_printer(start_printer) -> None:
    start_printer("MQ-21")
    with morvane.Printer(port=PORT) as p:
        battery = p.status.battery_percent
        assert battery is not None and 0 <= battery <= 100


def test_paper_out_is_reported_and_the_receipt_prints_once_paper_is_loaded(vp, printer: morvane.Printer) -> None:
    printer.text("before\n")
    printer.wait_printed()
    assert vp.control("paper-out") == "ok"
    printer.text("kept while out\n")
    printer.cut()
    with pytest.raises(morvane.PrinterError) as failure:
        printer.wait_printed(timeout=2)
    assert failure.value.code == morvane.Result.PAPER_OUT
    assert printer.status.paper_out
    assert vp.control("paper-load") == "ok"
    printer.wait_printed(timeout=2)
    assert Receipt(vp.next_receipt()).height > 40


def test_cover_open_and_waiting_after_each_call(vp, printer: morvane.Printer) -> None:
    printer.wait_printed_after_each(2.0)
    printer.text("fine\n")
    assert vp.control("cover-open") == "ok"
    with pytest.raises(morvane.PrinterError) as failure:
        printer.text("cover open\n")
    assert failure.value.code == morvane.Result.COVER_OPEN
    assert vp.control("cover-close") == "ok"
    printer.wait_printed_after_each(None)
    printer.cut()


def test_status_callback_hears_each_change(vp, printer: morvane.Printer) -> None:
    seen: List[morvane.Status] = []
    printer.on_status(seen.append)
    printer.status
    assert seen == []
    assert vp.control("paper-near-end") == "ok"
    printer.status
    printer.status
    assert [s.paper_near_end for s in seen] == [True]
    printer.on_status(None)
    assert vp.control("paper-load") == "ok"
    printer.status
    assert len(seen) == 1


def test_an_exception_in_the_status_callback_is_raised_by_the_call(vp, printer: morvane.Printer) -> None:
    def fail(_status: morvane.Status) -> None:
        raise RuntimeError("screen went away")

    printer.on_status(fail)
    assert vp.control("paper-out") == "ok"
    with pytest.raises(RuntimeError, match="screen went away"):
        printer.status
    assert vp.control("paper-load") == "ok"
    printer.on_status(None)
