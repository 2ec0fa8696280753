"""Each kind of print, checked on the receipt the virtual printer draws."""

from __future__ import annotations

import io
import os
import signal
from typing import Callable, Tuple, Type

import pytest

import morvane
from receipts import Image, Receipt

PAPER = 576


def black_square(size: int = 96):
    return Image.new("L", (size, size), 0)


def ink(receipt: Receipt) -> Tuple[int, int, int, int]:
    box = receipt.ink_box()
    assert box is not None, "nothing printed"
    return box


def check_text(receipt: Receipt) -> None:
    left, top, right, bottom = ink(receipt)
    # Centred: as much paper left of the ink as right of it.
    assert abs(left - (PAPER - right)) <= 24
    assert 8 <= bottom - top <= 80


def check_linear_barcode(receipt: Receipt) -> None:
    left, top, right, bottom = ink(receipt)
    assert bottom - top >= 60  # the bar height asked for
    assert receipt.transitions((top + bottom) // 2) >= 40


def check_square_symbol(receipt: Receipt) -> None:
    left, top, right, bottom = ink(receipt)
    width, height = right - left, bottom - top
    assert width >= 40 and abs(width - height) <= 4


def check_wide_symbol(receipt: Receipt) -> None:
    left, top, right, bottom = ink(receipt)
    assert right - left > 2 * (bottom - top) > 0


def check_centred_square(receipt: Receipt) -> None:
    left, top, right, bottom = ink(receipt)
    assert (right - left, bottom - top) == (96, 96)
    assert left == (PAPER - 96) // 2


def check_left_square(receipt: Receipt) -> None:
    assert ink(receipt)[0] == 0
    assert ink(receipt)[2] == 96


def png_bytes() -> bytes:
    data = io.BytesIO()
    black_square().save(data, format="PNG")
    return data.getvalue()


def print_from_file(p: morvane.Printer, tmp_path) -> None:
    path = tmp_path / "square.png"
    black_square().save(path)
    p.image(path, align=morvane.Align.CENTER)


CASES = {
    "text": (lambda p, _: p.text("{=C}{+B}HELLO RECEIPT{-B}\n"), check_text),
    "code128": (
        lambda p, _: (p.barcode_settings(height=80), p.barcode(morvane.BarcodeType.CODE128, "MORVANE-128")),
        check_linear_barcode,
    ),
    "ean13_bytes": (
        lambda p, _: (p.barcode_settings(height=80), p.barcode(morvane.BarcodeType.EAN13, b"400638133393")),
        check_linear_barcode,
    ),
    "qr": (lambda p, _: p.qr("https://example.org/receipt/1", size=4), check_square_symbol),
    "pdf417": (lambda p, _: p.pdf417("PDF417 on a receipt", columns=4), check_wide_symbol),
    "pillow_image": (lambda p, _: p.image(black_square(), align=morvane.Align.CENTER), check_centred_square),
    "png_bytes": (lambda p, _: p.image(png_bytes(), align=morvane.Align.LEFT), check_left_square),
    "image_file": (print_from_file, check_centred_square),
    "logo": (lambda p, _: (p.logo.store(black_square()), p.logo.print()), check_left_square),
}


@pytest.mark.parametrize("kind", list(CASES))
def test_print_kind_renders(kind: str, printer: morvane.Printer, vp, tmp_path) -> None:
    do, check = CASES[kind]
    do(printer, tmp_path)
    printer.cut()
    check(Receipt(vp.next_receipt()))


def test_feed_adds_blank_paper_below_the_text(printer: morvane.Printer, vp) -> None:
    printer.text("LINE\n")
    printer.cut()
    plain = Receipt(vp.next_receipt())
    printer.text("LINE\n")
    printer.feed(300)
    printer.cut()
    fed = Receipt(vp.next_receipt())
    assert fed.height - plain.height == 300
    assert fed.ink_box() == plain.ink_box()


def test_utf8_text_prints_characters_of_another_code_page(printer: morvane.Printer, vp) -> None:
    if not morvane.has_export("quil_PrintTextUtf8"):
        pytest.skip("library without quil_PrintTextUtf8")
    printer.text_utf8("Grüße €5\n")
    printer.cut()
    assert Receipt(vp.next_receipt()).ink_box() is not None


def test_progress_reaches_the_job_size(printer: morvane.Printer, vp) -> None:
    if not morvane.has_export("quil_SetProgressHandler"):
        pytest.skip("library without quil_SetProgressHandler")
    calls = []
    printer.on_progress(lambda sent, total: calls.append((sent, total)))
    printer.image(Image.new("L", (576, 400), 0))
    printer.on_progress(None)
    printer.text("after\n")
    assert calls and calls[-1][0] == calls[-1][1] > 0
    assert all(sent <= total for sent, total in calls)
    count = len(calls)
    printer.text("no handler now\n")
    assert len(calls) == count


class StopPrinting(Exception):
    pass


@pytest.mark.parametrize("failure", [StopPrinting, KeyboardInterrupt])
def test_first_exception_of_the_progress_callback_is_raised_by_the_call(
    failure: Type[BaseException], printer: morvane.Printer, vp
) -> None:
    if not morvane.has_export("quil_SetProgressHandler"):
        pytest.skip("library without quil_SetProgressHandler")
    calls = []

    def progress(sent: int, total: int) -> None:
        calls.append(sent)
        raise failure(f"call {len(calls)}")

    printer.on_progress(progress)
    with pytest.raises(failure) as raised:
        printer.image(Image.new("L", (576, 400), 0))
    # The first one, and the callback is not called again for the job.
    assert str(raised.value) == "call 1" and calls == calls[:1]
    # Raised once: the next job's calls are the callback's again.
    with pytest.raises(failure) as again:
        printer.text("next\n")
    assert str(again.value) == "call 2"
    printer.on_progress(None)
    printer.text("after\n")
    printer.cut()
    assert Receipt(vp.next_receipt()).ink_box() is not None


def test_ctrl_c_during_a_job_is_raised_when_the_call_returns(printer: morvane.Printer, vp) -> None:
    if not morvane.has_export("quil_SetProgressHandler"):
        pytest.skip("library without quil_SetProgressHandler")
    # Python runs its SIGINT handler at the next line of Python: in the callback.
    printer.on_progress(lambda sent, total: os.kill(os.getpid(), signal.SIGINT))
    with pytest.raises(KeyboardInterrupt):
        printer.image(Image.new("L", (576, 400), 0))
    printer.on_progress(None)
    printer.cut()
    assert ink(Receipt(vp.next_receipt()))


@pytest.mark.parametrize(
    "kind, data, reason",
    [
        (morvane.BarcodeType.EAN13, "4006381333932", "check digit is 2"),
        (morvane.BarcodeType.EAN13, "12345", "EAN-13 takes 12 digits"),
        (morvane.BarcodeType.CODE39, "abc", "Code 39 has no 'a'"),
        (morvane.BarcodeType.ITF, "123", "even number of digits"),
    ],
)
def test_barcode_the_printer_would_leave_out_is_refused(
    kind: morvane.BarcodeType, data: str, reason: str, printer: morvane.Printer, vp
) -> None:
    with pytest.raises(ValueError, match=reason):
        printer.barcode(kind, data)
    # Sent anyway when asked: the printer prints nothing for it, the text after it shows.
    printer.barcode(kind, data, check=False)
    printer.text("AFTER\n")
    printer.cut()
    assert ink(Receipt(vp.next_receipt()))


RECEIPT = "{=C}{+B}CORNER SHOP{-B}\n{=L}bread        1.20\nmilk         0.90\n{+B}total        2.10{-B}\n"


def test_a_job_prints_the_receipt_the_calls_print_alone(printer: morvane.Printer, vp) -> None:
    printer.text(RECEIPT)
    printer.cut()
    alone = Receipt(vp.next_receipt())
    with printer.job() as same:
        assert same is printer
        printer.text(RECEIPT)
        printer.cut()
    in_job = Receipt(vp.next_receipt())
    assert alone.ink_box() is not None
    assert list(in_job.gray.getdata()) == list(alone.gray.getdata())


def test_jobs_do_not_nest_and_the_outer_job_goes_on(printer: morvane.Printer, vp) -> None:
    if not morvane.has_export("quil_BeginJob"):
        pytest.skip("library without print jobs")
    with printer.job():
        printer.text(RECEIPT)
        with pytest.raises(morvane.PrinterError) as nested:
            with printer.job():
                pass
        assert nested.value.code == morvane.Result.PORT_OPEN
        printer.cut()
    assert Receipt(vp.next_receipt()).ink_box() is not None


def test_a_send_that_fails_raises_at_the_end_of_the_job(printer: morvane.Printer, vp) -> None:
    if not morvane.has_export("quil_BeginJob"):
        pytest.skip("library without print jobs")
    with pytest.raises(morvane.PrinterError) as failure:
        with printer.job():
            printer.text(RECEIPT)  # collected: nothing is on the line yet
            assert vp.control("hangup") == "ok"
            printer.cut()
    assert failure.value.function == "quil_EndJob"
    assert failure.value.code < 0


def halves(width: int = 1152, height: int = 96, mode: str = "L"):
    """A picture twice the paper's width, its left half black."""
    picture = Image.new(mode, (width, height), "white")
    picture.paste("black", (0, 0, width // 2, height))
    return picture


def needs_picture_options() -> None:
    if not morvane.has_export("quil_PrintImageEx"):
        pytest.skip("library without the picture option exports")


def as_png(picture) -> bytes:
    data = io.BytesIO()
    picture.save(data, format="PNG")
    return data.getvalue()


FIT_SOURCES = {
    "pillow_grey": lambda _: halves(),
    "pillow_rgb": lambda _: halves(mode="RGB"),
    "pillow_bilevel": lambda _: halves(mode="1"),
    "png_bytes": lambda _: as_png(halves()),
    "file": lambda tmp_path: (halves().save(tmp_path / "halves.png"), tmp_path / "halves.png")[1],
}


@pytest.mark.parametrize("kind", list(FIT_SOURCES))
def test_wide_picture_is_fitted_to_the_paper(kind: str, printer: morvane.Printer, vp, tmp_path) -> None:
    needs_picture_options()
    printer.image(FIT_SOURCES[kind](tmp_path), fit=True, dither="threshold")
    printer.cut()
    left, top, right, bottom = ink(Receipt(vp.next_receipt()))
    assert (left, right, bottom - top) == (0, PAPER // 2, 48)


def test_wide_picture_is_cropped_without_fit(printer: morvane.Printer, vp) -> None:
    printer.image(halves())
    printer.cut()
    left, top, right, bottom = ink(Receipt(vp.next_receipt()))
    assert (left, right, bottom - top) == (0, PAPER, 96)


def test_transparent_pixels_of_a_pillow_image_print_white(printer: morvane.Printer, vp) -> None:
    needs_picture_options()
    picture = Image.new("RGBA", (200, 40), (0, 0, 0, 0))
    picture.paste((0, 0, 0, 255), (50, 0, 150, 40))
    printer.image(picture, dither="ordered")
    printer.cut()
    left, _, right, _ = ink(Receipt(vp.next_receipt()))
    assert (left, right) == (50, 150)


def test_pillow_images_and_bytes_need_no_temporary_file(printer: morvane.Printer, vp, monkeypatch) -> None:
    needs_picture_options()

    def refuse(*args, **kwargs):
        raise AssertionError("a temporary file was made")

    monkeypatch.setattr(morvane.printer.tempfile, "mkstemp", refuse)
    printer.image(black_square(), dither="atkinson")
    printer.image(png_bytes(), dither="threshold=200")
    printer.cut()
    assert ink(Receipt(vp.next_receipt()))[2] == 96


@pytest.mark.parametrize("dither", ["blue", "ordered=3", "threshold=0", "threshold=256", "threshold=x"])
def test_unknown_dither_is_refused(dither: str, printer: morvane.Printer) -> None:
    with pytest.raises(ValueError):
        printer.image(black_square(), dither=dither)
