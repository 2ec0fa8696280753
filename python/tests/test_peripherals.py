"""Card swipes, the scanner and the two card readers of the virtual printer."""

from __future__ import annotations

import pytest

import morvane
from conftest import PORT

TRACK1 = "%B4111111111111111^DOE/JANE^2512101123?"
TRACK2 = ";4111111111111111=2512101999?"


def test_swipe_through_the_control_socket_is_read_and_split(vp, printer: morvane.Printer) -> None:
    assert vp.control(f"swipe {TRACK1}{TRACK2}") == "ok"
    card = printer.card(timeout=5)
    assert (card.track1, card.track2, card.track3) == (TRACK1, TRACK2, "")
    fields = printer.financial_card(card)
    assert fields.pan == "4111111111111111"
    assert fields.name == "DOE/JANE"
    assert (fields.month, fields.year) == (12, 2025)
    assert fields.service_code == "101"


def test_no_swipe_is_a_time_out(start_printer) -> None:
    start_printer("ZL-72", "--stripe-wait", "200")
    with morvane.Printer(port=PORT) as p:
        with pytest.raises(morvane.TimeoutError) as failure:
            p.card(timeout=0.2)
    assert failure.value.code == morvane.Result.TIMEOUT
    assert isinstance(failure.value, morvane.PrinterError) and isinstance(failure.value, TimeoutError)


def test_nothing_scanned_is_a_time_out(vp, printer: morvane.Printer) -> None:
    with pytest.raises(morvane.TimeoutError) as failure:
        printer.scan(timeout=0.5)
    assert failure.value.code == morvane.Result.TIMEOUT
    assert isinstance(failure.value, morvane.PrinterError) and isinstance(failure.value, TimeoutError)
    # The scanner still reads what comes next.
    assert vp.control("scan 8 400638133393") == "ok"
    assert printer.scan(timeout=5).data == b"400638133393"


def test_scan_returns_the_queued_barcode(vp, printer: morvane.Printer) -> None:
    assert vp.control("scan 8 400638133393") == "ok"
    scanned = printer.scan(timeout=5)
    assert scanned.symbology == 8
    assert scanned.data == b"400638133393"
    assert scanned.name == printer.symbology_name(8) != ""


def test_smart_card_answers_select_of_its_application(start_printer) -> None:
    start_printer("ZL-72", "--card-inserted")
    with morvane.Printer(port=PORT) as p, p.smart_card as card:
        assert card.present
        assert len(card.reset()) >= 2
        data, sw1, sw2 = card.transmit(0x00, 0xA4, 0x04, 0x00, bytes.fromhex("F04D4F525601"))
        assert (sw1, sw2) == (0x90, 0x00)
        with pytest.raises(morvane.PrinterError) as failure:
            card.power_on()
        assert failure.value.code == morvane.Result.PORT_OPEN


def test_contactless_card_reads_its_value_block(printer: morvane.Printer) -> None:
    with printer.contactless as reader:
        reader.config()
        serial = reader.find_card()
        reader.authenticate(morvane.KeyType.A, 4, bytes.fromhex("A0A1A2A3A4A5"), serial)
        block = reader.read(4)
        assert int.from_bytes(block[:4], "little", signed=True) == 100
        with pytest.raises(morvane.PrinterError) as failure:
            reader.authenticate("A", 4, bytes(6), serial)
        assert failure.value.code < 0
