"""Failures raise PrinterError with the library's code and message."""

from __future__ import annotations

import pytest

import morvane

CASES = {
    # Unchecked, so that the library itself refuses them.
    "empty_barcode": (lambda p: p.barcode(morvane.BarcodeType.EAN13, "", check=False), morvane.Result.ARGUMENT),
    "unknown_barcode_type": (lambda p: p.barcode(42, "123", check=False), morvane.Result.ARGUMENT),
    "negative_feed": (lambda p: p.feed(-1), morvane.Result.ARGUMENT),
    "font_out_of_range": (lambda p: p.delimiter("-", 9), morvane.Result.ARGUMENT),
    "missing_picture": (lambda p: p.image("/nonexistent/picture.png"), morvane.Result.ARGUMENT),
    "not_a_picture": (lambda p: p.image(b"not a picture"), morvane.Result.ARGUMENT),
    "unknown_code_page": (lambda p: p.set_codepage(4242), morvane.Result.NOT_SUPPORTED),
    "reader_not_powered": (lambda p: p.smart_card.reset(), morvane.Result.NO_READER),
}


@pytest.mark.parametrize("case", list(CASES))
def test_failure_raises_its_code(case: str, printer: morvane.Printer) -> None:
    call, code = CASES[case]
    with pytest.raises(morvane.PrinterError) as failure:
        call(printer)
    assert failure.value.code == code
    assert failure.value.result is code
    assert failure.value.message == morvane.result_text(code)
    assert str(code.value) in str(failure.value)


# Each argument the library reads as a zero-terminated string, with a NUL
# that would cut it short.
NUL_CASES = {
    "text": lambda p: p.text(b"PAID 10.00\0 ... REFUND 99.00\n"),
    "text_str": lambda p: p.text("PAID 10.00\0 ... REFUND 99.00\n"),
    "text_utf8": lambda p: p.text_utf8("PAID 10.00\0 ... REFUND 99.00\n"),
    "text_width": lambda p: p.text_width("WIDE\0"),
    "setting_name_set": lambda p: p.settings.__setitem__("Print:Density\0x", "120"),
    "setting_value_set": lambda p: p.settings.__setitem__("Print:Density", "120\0"),
    "setting_name_get": lambda p: p.settings["Print:Density\0x"],
    "picture_file_name": lambda p: p.image("logo.png\0.txt"),
    "logo_file_name": lambda p: p.logo.store("logo.png\0.txt"),
    "card_track": lambda p: p.financial_card(morvane.MagneticCard("%B4111111111111111^DOE/JANE^2512101?\0", "", "")),
}


@pytest.mark.parametrize("case", list(NUL_CASES))
def test_nul_in_a_string_argument_raises_value_error(case: str, printer: morvane.Printer) -> None:
    with pytest.raises(ValueError, match="NUL"):
        NUL_CASES[case](printer)


def test_setting_with_a_nul_changes_nothing(printer: morvane.Printer) -> None:
    before = printer.settings["Print:Density"]
    for key, value in (("Print:Density\0x", "120"), ("Print:Density", "120\0")):
        with pytest.raises(ValueError):
            printer.settings[key] = value
    assert "Print:Density\0x" not in printer.settings
    printer.settings.commit()
    assert printer.settings["Print:Density"] == before


def test_messages_come_from_the_library() -> None:
    assert morvane.result_text(0) == morvane.result_text(5) == "Success"
    assert morvane.result_text(-9) == "Invalid argument"
    assert morvane.result_text(-12345) == "Unknown result code"
    assert morvane.result_text(-10000 + 4) == "Card reader status 4"
    for code in [*morvane.Result, -11, -22, 7]:
        assert morvane.result_text(code) == morvane.library().quil_GetResultText(code).decode()


def test_wrong_argument_types_fail_in_python(printer: morvane.Printer) -> None:
    with pytest.raises(TypeError):
        printer.image(12345)
    with pytest.raises(__import__("ctypes").ArgumentError):
        morvane.library().quil_FeedPaper("ten")


def test_messages_without_the_library_export_name_the_code(monkeypatch) -> None:
    from morvane import errors

    monkeypatch.setattr(errors, "has_export", lambda name: False)
    assert morvane.result_text(-9) == "Result code -9"
    assert morvane.result_text(3) == "Result code 3"
    assert morvane.result_text(-10000 + 4) == "Card reader status 4"
    assert morvane.PrinterError(-7, "x").message == "Result code -7"
