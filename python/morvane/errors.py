"""Result codes and the exception that carries them."""

from __future__ import annotations

import builtins
import enum
from typing import Optional

from ._library import has_export, library

__all__ = ["Result", "PrinterError", "UnknownSettingError", "TimeoutError", "result_text", "check"]


class Result(enum.IntEnum):
    """The library's result codes (``enum MorvaneResult``)."""

    OK = 0
    GENERAL = -1
    UNSUPPORTED_OLD = -2
    PORT = -3
    NO_READER = -4
    PORT_OPEN = -5
    TIMEOUT = -6
    NOT_SUPPORTED = -7
    OVERFLOW = -8
    ARGUMENT = -9
    SYSTEM = -10
    PAPER_OUT = -11
    COVER_OPEN = -12
    FRAME_FAILED = -20
    FRAME_ERROR = -21


# The contactless reader's own status s comes back as s - 10000.
_READER_STATUS_BASE = -10000


def result_text(code: int) -> str:
    """The library's English message for a result code of either export family."""
    if _READER_STATUS_BASE < code <= _READER_STATUS_BASE + 255:
        return f"Card reader status {code - _READER_STATUS_BASE}"
    if has_export("quil_GetResultText"):
        text: Optional[bytes] = library().quil_GetResultText(code)
        if text is not None:
            return text.decode("utf-8", errors="replace")
    # A library too old to name its codes.
    return f"Result code {code}"


class PrinterError(Exception):
    """A call of the library failed.

    ``code`` is the result code (a :class:`Result` when it is one of them),
    ``function`` the export that returned it, ``message`` its text.
    """

    def __init__(self, code: int, function: str = "") -> None:
        self.code: int = code
        self.function: str = function
        self.message: str = result_text(code)
        where = f"{function}: " if function else ""
        super().__init__(f"{where}{self.message} ({code})")

    @property
    def result(self) -> Optional[Result]:
        """The code as a :class:`Result`, or None for a reader status."""
        try:
            return Result(self.code)
        except ValueError:
            return None


class UnknownSettingError(PrinterError, KeyError):
    """A setting this printer does not have (code -7); also a ``KeyError``,
    so ``key in printer.settings`` and ``settings.get(key)`` work."""

    def __str__(self) -> str:  # KeyError would quote the message
        return Exception.__str__(self)


class TimeoutError(PrinterError, builtins.TimeoutError):
    """Nothing came in the time given: no barcode scanned, no card swiped
    (code -6). Also the built-in ``TimeoutError``, so ``except
    TimeoutError`` catches it whichever of the two the name means."""


def check(code: int, function: str) -> int:
    """Returns a non-negative ``code``; raises :class:`PrinterError` otherwise."""
    if code < 0:
        raise PrinterError(code, function)
    return code
