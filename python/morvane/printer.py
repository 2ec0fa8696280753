"""The Pythonic layer: one open printer as an object."""

from __future__ import annotations

import contextlib
import ctypes
import functools
import os
import tempfile
import time
from typing import Any, Callable, Iterator, Optional, Union

from ._library import (
    PROGRESS_HANDLER,
    STATUS_HANDLER,
    FinancialCardRecord,
    PrinterInfoRecord,
    StatusRecord,
    c_string,
    has_export,
    library,
)
from .errors import PrinterError, Result, TimeoutError, check
from .readers import Contactless, SmartCard
from .settings import Settings
from .types import (
    Align,
    BarcodeType,
    ConnectionState,
    FinancialCard,
    MagneticCard,
    Model,
    PrinterInfo,
    ScannedBarcode,
    Status,
)

__all__ = ["Printer", "Logo", "ImageSource", "ProgressCallback", "StatusCallback"]

#: A picture: a file name, a Pillow image, or the bytes of a picture file.
ImageSource = Union[str, "os.PathLike[str]", bytes, Any]
#: ``callback(bytes_sent, bytes_total)`` while a print job goes out.
ProgressCallback = Callable[[int, int], None]
#: ``callback(status)`` when a status read finds the paper or cover changed.
StatusCallback = Callable[[Status], None]

# Track buffers: 1024 bytes hold any track the reader sends.
_TRACK_BUFFER = 1024
# Null function pointers: what removes the handlers.
_NO_HANDLER = PROGRESS_HANDLER(0)
_NO_STATUS_HANDLER = STATUS_HANDLER(0)
# The scanner's data buffer.
_SCAN_BUFFER = 4096
# Flags of quil_OpenPrinterAt.
_OPEN_HARDWARE_FLOW = 1
_OPEN_RECONNECT = 2


def _as_bytes(data: Union[str, bytes, bytearray], encoding: str = "latin-1") -> bytes:
    return data.encode(encoding) if isinstance(data, str) else bytes(data)


class Printer:
    """A connection to one printer, opened on construction.

    >>> with Printer(port=1, baud=115200) as p:  # doctest: +SKIP
    ...     p.text("Hello\\n")
    ...     p.cut()

    ``port`` opens a numbered port as the process's default printer, which
    there is one of: a second printer on a port fails with
    :attr:`Result.PORT_OPEN`. ``address`` opens a printer by its address
    instead (``"tcp://192.168.1.50"``, ``"/dev/ttyUSB0"``, ``"COM3"``); any
    number of those may be open at once, and each object makes itself the
    library's current printer for its own calls, so several work side by
    side, from one thread or each from its own::

        kitchen = Printer(address="tcp://kitchen-printer:9100")
        counter = Printer(address="/dev/ttyUSB0", baud=115200)

    ``reconnect=True`` has the library reopen the printer once when a call
    finds the link gone (a printer switched off and on, a dropped network
    connection) and retry the call; a ``port`` is then opened by its
    address. Every method raises :class:`PrinterError` with the library's
    result code on failure.
    """

    def __init__(
        self,
        port: int = 1,
        baud: int = 115200,
        hardware_flow: bool = False,
        *,
        address: Optional[str] = None,
        reconnect: bool = False,
    ) -> None:
        self._lib = library()
        self._open = False
        self._progress = _ProgressRelay()
        self._status = _StatusRelay()
        # 0 is the default printer; an open by address gets its own handle.
        self._handle = 0
        if reconnect and address is None:
            address = str(port)
        self.port: Optional[int] = None if address is not None else port
        self.address = address
        self.baud = baud
        if address is None:
            code = self._lib.quil_OpenPrinter(port, baud, 1 if hardware_flow else 0)
            if code != Result.OK:
                # A printer that was not recognised leaves the port open; one
                # that was already open belongs to someone else.
                if code != Result.PORT_OPEN:
                    self._lib.quil_ClosePrinter()
                raise PrinterError(code, "quil_OpenPrinter")
        else:
            if not has_export("quil_OpenPrinterAt"):
                raise NotImplementedError("this tarvPPMorvane library has no quil_OpenPrinterAt")
            flags = (_OPEN_HARDWARE_FLOW if hardware_flow else 0) | (_OPEN_RECONNECT if reconnect else 0)
            handle = ctypes.c_int32(0)
            raw = c_string(address.encode("utf-8"), "address")
            # A failed open leaves nothing behind to close.
            check(self._lib.quil_OpenPrinterAt(raw, baud, flags, ctypes.byref(handle)), "quil_OpenPrinterAt")
            self._handle = handle.value
        self._open = True
        self.settings = Settings(self._call)
        self.logo = Logo(self._call)
        self.smart_card = SmartCard(self._call)
        self.contactless = Contactless(self._call)

    # ---- connection ----------------------------------------------------------

    def close(self) -> None:
        """Closes the connection (again: nothing happens)."""
        if self._open:
            self._open = False
            try:
                self._select()
                if self._progress.callback is not None:
                    self._lib.quil_SetProgressHandler(_NO_HANDLER, None)
                    self._progress.callback = None
                if self._status.callback is not None:
                    self._lib.quil_SetStatusHandler(_NO_STATUS_HANDLER, None)
                    self._status.callback = None
            finally:
                if self._handle:
                    self._lib.quil_ClosePrinterHandle(self._handle)
                else:
                    self._lib.quil_ClosePrinter()

    def connection_state(self) -> ConnectionState:
        """How the link to the printer stands: ``LOST`` once a call found it
        gone (or this query finds it hung up), ``RECONNECTED`` once after
        the library opened it again by itself (the printer is then as after
        power-on). Needs a library with ``quil_GetConnectionState``."""
        if not has_export("quil_GetConnectionState"):
            raise NotImplementedError("this tarvPPMorvane library has no quil_GetConnectionState")
        return ConnectionState(self._call("quil_GetConnectionState"))

    @property
    def closed(self) -> bool:
        return not self._open

    def __enter__(self) -> "Printer":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    def __repr__(self) -> str:
        if self.closed:
            state = "closed"
        elif self.address is not None:
            state = self.address
        else:
            state = f"port {self.port}"
        return f"<morvane.Printer {state}>"

    def _select(self) -> None:
        # The library's current printer is per thread: every call first
        # makes this printer the calling thread's. A library without
        # several printers has only the default one.
        select = getattr(self._lib, "quil_SelectPrinter", None)
        if select is not None:
            check(select(self._handle), "quil_SelectPrinter")

    def _call(self, name: str, *args: Any, check_code: bool = True) -> int:
        if not self._open:
            raise PrinterError(Result.TIMEOUT, f"{name} (printer closed)")
        self._select()
        code: int = getattr(self._lib, name)(*args)
        self._progress.raise_failure()
        self._status.raise_failure()
        return check(code, name) if check_code else code

    @contextlib.contextmanager
    def job(self) -> Iterator["Printer"]:
        """A print job: what the calls inside the block print goes out in
        full frames, the last one when the block ends, so that a receipt and
        its cut cost the printer one exchange instead of one per call.

        >>> with printer.job():  # doctest: +SKIP
        ...     printer.text("Total 4.20\\n")
        ...     printer.cut()

        Raises :class:`PrinterError` when a job is already open
        (:attr:`Result.PORT_OPEN`; that job goes on) and, at the end of the
        block, with the code of the job's first send that failed. When the
        block raises, what it collected is still sent and the block's
        exception is what propagates. With a library that has no print
        jobs, the calls go out one by one: the receipt is the same.
        """
        if not has_export("quil_BeginJob"):
            yield self
            return
        self._call("quil_BeginJob")
        try:
            yield self
        except BaseException:
            self._lib.quil_EndJob()
            raise
        self._call("quil_EndJob")

    # ---- identity ----------------------------------------------------------

    @property
    def info(self) -> PrinterInfo:
        """The identity record of the printer."""
        record = PrinterInfoRecord()
        self._call("quil_GetPrinterInfo", ctypes.byref(record))
        return PrinterInfo.from_record(record)

    @property
    def model(self) -> Model:
        """The model, e.g. ``Model.ZL72``."""
        return Model(self._call("quil_GetPrinterModel"))

    @property
    def paper_width(self) -> int:
        """Printable width in dots."""
        return self._call("quil_GetPaperWidth")

    @property
    def sensors(self) -> int:
        """The sensor byte (0-255). The library answers -6 for no answer,
        so the sensor byte 0xFA reads as a time-out; 0xFF reads as -1."""
        code = self._call("quil_GetPrinterSensors", check_code=False)
        if code == Result.TIMEOUT:
            raise PrinterError(code, "quil_GetPrinterSensors")
        return code & 0xFF

    @property
    def status(self) -> Status:
        """The printer's status: paper near end or out, cover open, the raw
        sensor byte, the protocol, the battery and the link."""
        _require("quil_GetPrinterStatus")
        record = StatusRecord()
        record.size = ctypes.sizeof(record)
        self._call("quil_GetPrinterStatus", ctypes.byref(record))
        return Status.from_record(record)

    def wait_printed(self, timeout: float = 10.0) -> None:
        """Waits until the printer has printed everything sent to it.

        Raises :class:`PrinterError` with :attr:`Result.PAPER_OUT` or
        :attr:`Result.COVER_OPEN` (what was not printed waits in the
        printer), or :class:`TimeoutError` when no answer came in time."""
        _require("quil_WaitPrinted")
        code = self._call("quil_WaitPrinted", max(1, int(timeout * 1000)), check_code=False)
        if code == Result.TIMEOUT:
            raise TimeoutError(code, "quil_WaitPrinted")
        check(code, "quil_WaitPrinted")

    def wait_printed_after_each(self, timeout: Optional[float]) -> None:
        """Makes every printing call wait until the printer has printed, so
        that it raises for paper out or an open cover (``None`` turns it off)."""
        _require("quil_SetWaitPrinted")
        self._call("quil_SetWaitPrinted", 0 if timeout is None else max(1, int(timeout * 1000)))

    def on_status(self, callback: Optional[StatusCallback]) -> None:
        """Has ``callback(status)`` called when a status read finds the paper
        or the cover changed (None removes it)."""
        _require("quil_SetStatusHandler")
        if callback is None:
            self._call("quil_SetStatusHandler", _NO_STATUS_HANDLER, None)
            self._status.callback = None
            return
        self._status.callback = callback
        self._call("quil_SetStatusHandler", self._status.handler, None)

    # ---- text ----------------------------------------------------------------

    def text(self, text: Union[str, bytes], encoding: str = "cp437") -> None:
        """Prints tagged text (``{=C}``, ``{+B}``, ... see the C reference).

        A ``str`` is encoded with ``encoding``, which should match the code
        page selected on the printer; bytes go as they are.
        """
        self._call("quil_PrintText", c_string(_as_bytes(text, encoding), "text"))

    def text_utf8(self, text: str) -> None:
        """Prints tagged text in whichever of the printer's code pages holds
        its characters (needs a library with ``quil_PrintTextUtf8``)."""
        if not has_export("quil_PrintTextUtf8"):
            raise NotImplementedError("this tarvPPMorvane library has no quil_PrintTextUtf8")
        self._call("quil_PrintTextUtf8", c_string(text.encode("utf-8"), "text"))

    def write(self, data: bytes) -> None:
        """Sends raw bytes to the printer."""
        self._call("quil_WriteBuffer", bytes(data), len(data))

    def self_test(self) -> None:
        """Prints the printer's self-test page."""
        self._call("quil_PrintSelfTest")

    # ---- paper and layout ----------------------------------------------------

    def cut(self) -> None:
        """Cuts the paper, or feeds it to the tear-off edge."""
        self._call("quil_CutPaper")

    def feed(self, dots: int) -> None:
        """Feeds the paper by ``dots``."""
        self._call("quil_FeedPaper", dots)

    def delimiter(self, character: Union[str, int] = "-", font: int = 0) -> None:
        """Prints a line of one character across the paper."""
        code = ord(character.encode("latin-1")) if isinstance(character, str) else character
        self._call("quil_PrintDelimiter", code, font)

    def set_density(self, percent: int) -> None:
        """Print density in per cent (70, 80, 90, 100, 120, 150)."""
        self._call("quil_SetDensity", percent)

    def set_codepage(self, codepage: int) -> None:
        """Selects a code page by number (437, 850, 1252, ...)."""
        self._call("quil_SetCodepage", codepage)

    def set_euro_code(self, code: int) -> None:
        """The character code 0-255 that prints the euro sign."""
        self._call("quil_SetEuroCode", code)

    def char_width(self, font: int) -> int:
        """Cell width of a font 0-7 in dots."""
        return self._call("quil_GetPrinterCharWidth", font)

    def char_height(self, font: int) -> int:
        """Cell height of a font 0-7 in dots."""
        return self._call("quil_GetPrinterCharHeight", font)

    def text_width(self, text: Union[str, bytes], font: int = 0, encoding: str = "cp437") -> int:
        """Width in dots of a text printed plainly in a font."""
        return self._call("quil_GetTextWidth", c_string(_as_bytes(text, encoding), "text"), font)

    # ---- barcodes --------------------------------------------------------------

    def barcode_settings(self, align: int = Align.LEFT, scale: int = 3, hri: int = 0, height: int = 80) -> None:
        """Alignment, module width (2-4 dots), human-readable text
        (:class:`HriPosition`) and bar height of the barcodes that follow."""
        self._call("quil_SetBarcodePrintSettings", int(align), scale, int(hri), height)

    def barcode(self, type: Union[BarcodeType, int], data: Union[str, bytes], check: bool = True) -> None:
        """Prints a barcode; ``str`` data is sent as ASCII.

        The data is first checked to be a well-formed symbol of its type
        (length, digits, check digit, character set): a printer leaves out a
        symbol it cannot encode without saying so. ``ValueError`` names what
        is wrong; ``check=False`` sends the data anyway."""
        raw = _as_bytes(data, "ascii")
        if check:
            reason = ctypes.create_string_buffer(256)
            if self._lib.quil_CheckBarcodeData(int(type), raw, len(raw), reason, len(reason)) != 0:
                raise ValueError(reason.value.decode("ascii", "replace"))
        self._call("quil_PrintBarcode", int(type), raw, len(raw))

    def qr(self, data: Union[str, bytes], size: int = 0, error_level: int = 1) -> None:
        """Prints a QR symbol: module ``size`` in dots (0 the printer's
        default) and ``error_level`` 0-3 (L, M, Q, H) go to the printer as
        given; ``str`` data is sent as UTF-8."""
        raw = _as_bytes(data, "utf-8")
        self._call("quil_PrintBarcodeQRCode", size, error_level, raw, len(raw))

    def pdf417(
        self,
        data: Union[str, bytes],
        compact: bool = False,
        wide_modules: bool = False,
        error_level: int = 9,
        columns: int = 0,
    ) -> None:
        """Prints a PDF417 symbol: truncated form, three-dot modules, error
        correction 0-8 (9 automatic) and data columns (0 automatic)."""
        raw = _as_bytes(data, "latin-1")
        self._call("quil_PrintBarcodePDF417", int(compact), int(wide_modules), error_level, columns, raw, len(raw))

    # ---- pictures --------------------------------------------------------------

    def image(
        self,
        source: ImageSource,
        align: Union[Align, int] = Align.LEFT,
        fit: bool = False,
        dither: str = "floyd",
    ) -> None:
        """Prints a picture (JPEG, PNG, GIF or BMP) in black and white dots.

        ``source`` is a file name, a Pillow image, or the bytes of a
        picture file. A picture wider than the paper is cropped, or with
        ``fit`` scaled down to the paper width. ``dither`` is "floyd",
        "atkinson", "ordered" (Bayer 8 x 8) or "threshold" (black below
        grey 128; "threshold=N" for level N, 1-255).

        Pillow images and bytes go to the library from memory; a library
        without the memory exports gets them as a temporary file, and can
        neither fit nor dither otherwise than "floyd".
        """
        options = _image_options(fit, dither)
        if not has_export("quil_PrintImageEx"):
            if options != 0:
                raise NotImplementedError("this tarvPPMorvane library can neither fit pictures nor choose a dither")
            with _picture_file(source) as path:
                self._call("quil_PrintImage", path, int(align))
            return
        if isinstance(source, (str, os.PathLike)):
            name = c_string(os.fsencode(source), "picture file name")
            self._call("quil_PrintImageEx", name, int(align), options)
        elif isinstance(source, (bytes, bytearray, memoryview)):
            raw = bytes(source)
            self._call("quil_PrintImageBuffer", raw, len(raw), int(align), options)
        elif hasattr(source, "tobytes") and hasattr(source, "mode"):  # a Pillow image
            grey = source.mode in _GREY_MODES
            pixels = source if source.mode == ("L" if grey else "RGBA") else source.convert("L" if grey else "RGBA")
            width, height = pixels.size
            stride = width * (1 if grey else 4)
            raster = _RASTER_GREY8 if grey else _RASTER_RGBA32
            self._call("quil_PrintRaster", pixels.tobytes(), width, height, stride, raster, int(align), options)
        else:
            raise TypeError(f"not a picture: {type(source).__name__}")

    # ---- progress --------------------------------------------------------------

    def on_progress(self, callback: Optional[ProgressCallback]) -> None:
        """Has ``callback(sent, total)`` called while texts, pictures and
        logos go out (None removes it). Needs ``quil_SetProgressHandler``."""
        if not has_export("quil_SetProgressHandler"):
            raise NotImplementedError("this tarvPPMorvane library has no quil_SetProgressHandler")
        if callback is None:
            self._call("quil_SetProgressHandler", _NO_HANDLER, None)
            self._progress.callback = None
            return
        self._progress.callback = callback
        self._call("quil_SetProgressHandler", self._progress.handler, None)

    # ---- peripherals ----------------------------------------------------------

    def card(self, timeout: float = 20.0) -> MagneticCard:
        """Waits up to ``timeout`` seconds for a swipe and returns its tracks;
        raises :class:`TimeoutError` when none came."""
        tracks = [ctypes.create_string_buffer(_TRACK_BUFFER) for _ in range(3)]
        code = self._call(
            "quil_msr_ReadCardSized",
            tracks[0], _TRACK_BUFFER, tracks[1], _TRACK_BUFFER, tracks[2], _TRACK_BUFFER,
            max(0, int(timeout * 1000)),
            check_code=False,
        )  # fmt: skip
        if code == Result.TIMEOUT:
            raise TimeoutError(code, "quil_msr_ReadCardSized")
        check(code, "quil_msr_ReadCardSized")
        text = [t.value.decode("latin-1") for t in tracks]
        return MagneticCard(text[0], text[1], text[2])

    def financial_card(self, card: MagneticCard) -> FinancialCard:
        """Splits a payment card's tracks 1 and 2 into their fields."""
        record = FinancialCardRecord()
        self._call(
            "quil_msr_ProcessFinancialCard",
            c_string(card.track1.encode("latin-1"), "track 1"),
            c_string(card.track2.encode("latin-1"), "track 2"),
            ctypes.byref(record),
        )
        return FinancialCard.from_record(record)

    def scan(self, timeout: float = 6.0) -> ScannedBarcode:
        """Triggers the scanner until a barcode is read or ``timeout``
        seconds have passed (at least one trigger); raises
        :class:`TimeoutError` when nothing was scanned."""
        deadline = time.monotonic() + timeout
        symbology = ctypes.c_int32()
        buffer = (ctypes.c_uint8 * _SCAN_BUFFER)()
        while True:
            code = self._call("quil_bcr_ScanBarcode", ctypes.byref(symbology), buffer, _SCAN_BUFFER, check_code=False)
            # A trigger may also come back empty: nothing scanned either.
            nothing = code in (Result.TIMEOUT, 0)
            if not nothing or time.monotonic() >= deadline:
                break
        if nothing:
            raise TimeoutError(Result.TIMEOUT, "quil_bcr_ScanBarcode")
        check(code, "quil_bcr_ScanBarcode")
        return ScannedBarcode(symbology.value, self.symbology_name(symbology.value), bytes(buffer[:code]))

    def symbology_name(self, symbology: int) -> str:
        """The name of a scanner symbology number ("" when it has none)."""
        name = ctypes.create_string_buffer(64)
        self._lib.quil_bcr_Type2Text(symbology, name)
        return name.value.decode("latin-1")


class Logo:
    """``printer.logo``: the one picture the printer keeps."""

    def __init__(self, call: Callable[..., int]) -> None:
        self._call = call

    def store(self, source: ImageSource) -> None:
        """Stores a picture as the logo, cropped to the model's logo size."""
        with _picture_file(source) as path:
            self._call("quil_SetLogo", path)

    def clear(self) -> None:
        """Removes the stored logo."""
        self._call("quil_SetLogo", None)

    def print(self) -> None:
        """Prints the stored logo."""
        self._call("quil_PrintLogo")

    __call__ = print


# Options of the picture exports (tarvPPMorvane.h).
_IMAGE_FIT = 0x100
_DITHERS = {"floyd": 0x0, "atkinson": 0x1, "ordered": 0x2, "threshold": 0x3}
_RASTER_GREY8 = 1
_RASTER_RGBA32 = 2
# Pillow modes without colour or transparency: sent one byte a pixel.
_GREY_MODES = frozenset({"1", "L", "I", "I;16", "F"})


def _image_options(fit: bool, dither: str) -> int:
    name, equals, level = dither.partition("=")
    code = _DITHERS.get(name.strip().lower())
    if code is None:
        raise ValueError(f"unknown dither {dither!r} (one of {', '.join(_DITHERS)}, threshold=N)")
    options = code | (_IMAGE_FIT if fit else 0)
    if equals:
        if code != _DITHERS["threshold"] or not level.isdigit() or not 1 <= int(level) <= 255:
            raise ValueError(f"dither {dither!r}: only threshold takes a level, threshold=N with N 1-255")
        options |= int(level) << 16
    return options


class _picture_file:
    """A file name for a picture source, a temporary file when needed."""

    def __init__(self, source: ImageSource) -> None:
        self._source = source
        self._temporary: Optional[str] = None

    def __enter__(self) -> bytes:
        source = self._source
        if isinstance(source, (str, os.PathLike)):
            return c_string(os.fsencode(source), "picture file name")
        encoded = isinstance(source, (bytes, bytearray, memoryview))
        if not encoded and not (hasattr(source, "save") and hasattr(source, "mode")):  # nor a Pillow image
            raise TypeError(f"not a picture: {type(source).__name__}")
        handle, self._temporary = tempfile.mkstemp(prefix="morvane-", suffix=".png")
        with os.fdopen(handle, "wb") as file:
            if isinstance(source, (bytes, bytearray, memoryview)):
                file.write(source)
            else:
                source.save(file, format="PNG")
        return os.fsencode(self._temporary)

    def __exit__(self, *exc: object) -> None:
        if self._temporary is not None:
            os.unlink(self._temporary)


class _Relay:
    """Passes the library's calls of a handler on to a Python callback.

    An exception must not unwind through the library, and ctypes would
    only print it: the first one (a KeyboardInterrupt from Ctrl-C too) is
    kept, the callback is not called again until it is raised, and the call
    that led to it raises it once the library returns.
    """

    def __init__(self) -> None:
        self.failure: Optional[BaseException] = None

    def _guarded(self, call: Callable[[], None]) -> None:
        # Everything inside the try: Ctrl-C during the library call raises
        # KeyboardInterrupt at the first Python line that runs, here.
        try:
            if self.failure is None:
                call()
        except BaseException as failure:
            if self.failure is None:
                self.failure = failure

    def raise_failure(self) -> None:
        """Raises the kept exception, if any, and forgets it."""
        failure, self.failure = self.failure, None
        if failure is not None:
            raise failure


class _ProgressRelay(_Relay):
    """The progress handler the library calls."""

    def __init__(self) -> None:
        super().__init__()
        self.callback: Optional[ProgressCallback] = None
        # The library keeps only the pointer: this object keeps the handler.
        self.handler = PROGRESS_HANDLER(self._relay)

    def _relay(self, sent: int, total: int, _context: Optional[int]) -> None:
        callback = self.callback
        if callback is not None:
            self._guarded(functools.partial(callback, sent, total))


class _StatusRelay(_Relay):
    """The status handler the library calls."""

    def __init__(self) -> None:
        super().__init__()
        self.callback: Optional[StatusCallback] = None
        self.handler = STATUS_HANDLER(self._relay)

    def _relay(self, record: Any, _context: Optional[int]) -> None:
        callback = self.callback
        if callback is not None:
            status = Status.from_record(record.contents)
            self._guarded(functools.partial(callback, status))


def _require(name: str) -> None:
    if not has_export(name):
        raise NotImplementedError(f"this tarvPPMorvane library has no {name}")
