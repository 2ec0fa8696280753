"""Loading the shared library and declaring its exports for ctypes.

Every export of ``tarvPPMorvane.h`` is declared here with its argument and
result types, so a wrong call fails in Python instead of corrupting memory.
Exports added in later library versions are declared when the loaded
library has them; :func:`has_export` tells which ones are there.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from ctypes import POINTER, c_char_p, c_int32, c_uint8, c_uint16, c_uint32, c_void_p
from typing import Optional, Sequence, Tuple

__all__ = [
    "PrinterInfoRecord",
    "FinancialCardRecord",
    "PROGRESS_HANDLER",
    "library",
    "load_library",
    "has_export",
    "library_name",
    "c_string",
]


class PrinterInfoRecord(ctypes.Structure):
    """The packed 92-byte identity record (``PrinterInfo`` in C)."""

    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 22),
        ("reserved0", c_uint8 * 2),
        ("model", c_int32),
        ("firmwareVersion", c_int32),
        ("reserved1", c_uint8 * 4),
        ("paperWidth", c_int32),
        ("logoMaxHeight", c_int32),
        ("logoMemory", c_int32),
        ("cutFeed", c_int32),
        ("capabilityFlags", c_uint8 * 13),
        ("configFlags", c_uint8 * 13),
        ("reserved2", c_uint8 * 8),
        ("moreConfigFlags", c_uint8 * 4),
        ("reserved3", c_uint8 * 2),
    ]


class FinancialCardRecord(ctypes.Structure):
    """The packed 100-byte payment card record (``FinancialCardRecord`` in C)."""

    _pack_ = 1
    _fields_ = [
        ("pan", ctypes.c_char * 20),
        ("name", ctypes.c_char * 28),
        ("month", c_int32),
        ("year", c_int32),
        ("serviceCode", ctypes.c_char * 4),
        ("discretionary", ctypes.c_char * 40),
    ]


class StatusRecord(ctypes.Structure):
    """The packed 16-byte status record (``MorvaneStatus`` in C)."""

    _pack_ = 1
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("sensor", c_uint8),
        ("paperNearEnd", c_uint8),
        ("paperOut", c_uint8),
        ("coverOpen", c_uint8),
        ("framed", c_uint8),
        ("replyError", c_uint8),
        ("replyBusy", c_uint8),
        ("batteryPercent", ctypes.c_int8),
        ("link", c_int32),
    ]


assert ctypes.sizeof(PrinterInfoRecord) == 92
assert ctypes.sizeof(StatusRecord) == 16
assert ctypes.sizeof(FinancialCardRecord) == 100

#: ``void handler(int32_t bytesSent, int32_t bytesTotal, void* context)``, in
#: the exports' calling convention: __stdcall on 32-bit Windows, where a
#: handler of the other convention leaves the stack unbalanced.
if sys.platform == "win32":
    PROGRESS_HANDLER = ctypes.WINFUNCTYPE(None, c_int32, c_int32, c_void_p)
    STATUS_HANDLER = ctypes.WINFUNCTYPE(None, POINTER(StatusRecord), c_void_p)
else:
    PROGRESS_HANDLER = ctypes.CFUNCTYPE(None, c_int32, c_int32, c_void_p)
    #: ``void handler(const MorvaneStatus* status, void* context)``
    STATUS_HANDLER = ctypes.CFUNCTYPE(None, POINTER(StatusRecord), c_void_p)

_i32 = c_int32
_pi32 = POINTER(c_int32)
_pu8 = POINTER(c_uint8)
_pu32 = POINTER(c_uint32)
_pu16 = POINTER(c_uint16)
_info = POINTER(PrinterInfoRecord)
_card = POINTER(FinancialCardRecord)

# name, result type, argument types. Byte buffers the library only reads
# are c_char_p so that Python bytes pass without a copy; buffers it fills
# are pointers to bytes (pass a ctypes array).
_Prototype = Tuple[str, object, Sequence[object]]
_PROTOTYPES: Sequence[_Prototype] = (
    # Connection
    ("PrnOpen", _i32, (_i32, _i32, _i32)),
    ("quil_OpenPrinter", _i32, (_i32, _i32, _i32)),
    ("PrnClose", _i32, ()),
    ("quil_ClosePrinter", _i32, ()),
    ("quil_OpenPrinterAt", _i32, (c_char_p, _i32, _i32, _pi32)),
    ("quil_SelectPrinter", _i32, (_i32,)),
    ("quil_ClosePrinterHandle", _i32, (_i32,)),
    ("quil_SetPortDevice", _i32, (_i32, c_char_p)),
    # Status and job completion
    ("quil_GetPrinterStatus", _i32, (POINTER(StatusRecord),)),
    ("quil_WaitPrinted", _i32, (_i32,)),
    ("quil_SetWaitPrinted", _i32, (_i32,)),
    ("quil_SetStatusHandler", _i32, (STATUS_HANDLER, c_void_p)),
    # Sensors, self-test, raw bytes
    ("PrnSensors", _i32, ()),
    ("quil_GetPrinterSensors", _i32, ()),
    ("quil_PrintSelfTest", _i32, ()),
    ("quil_WriteBuffer", _i32, (c_char_p, _i32)),
    # Print jobs
    ("quil_BeginJob", _i32, ()),
    ("quil_EndJob", _i32, ()),
    # Identity
    ("PrnPaperWidth", _i32, ()),
    ("quil_GetPaperWidth", _i32, ()),
    ("PrnGetPrinterModel", _i32, ()),
    ("quil_GetPrinterModel", _i32, ()),
    ("PrnGetPrinterInfo", _i32, (_info,)),
    ("quil_GetPrinterInfo", _i32, (_info,)),
    # Text
    ("PrnText", _i32, (c_char_p,)),
    ("quil_PrintText", _i32, (c_char_p,)),
    # Paper, density, code pages, metrics
    ("PrnPaperCut", _i32, ()),
    ("quil_CutPaper", _i32, ()),
    ("PrnPaperFeed", _i32, (_i32,)),
    ("quil_FeedPaper", _i32, (_i32,)),
    ("PrnDelimiter", _i32, (_i32, _i32)),
    ("quil_PrintDelimiter", _i32, (_i32, _i32)),
    ("PrnDensity", _i32, (_i32,)),
    ("quil_SetDensity", _i32, (_i32,)),
    ("PrnCodepage", _i32, (_i32,)),
    ("quil_SetCodepage", _i32, (_i32,)),
    ("PrnSetEuroCode", _i32, (_i32,)),
    ("quil_SetEuroCode", _i32, (_i32,)),
    ("PrnGetCharWidth", _i32, (_i32,)),
    ("quil_GetPrinterCharWidth", _i32, (_i32,)),
    ("PrnGetCharHeight", _i32, (_i32,)),
    ("quil_GetPrinterCharHeight", _i32, (_i32,)),
    ("PrnGetTextWidth", _i32, (c_char_p, _i32)),
    ("quil_GetTextWidth", _i32, (c_char_p, _i32)),
    # Barcodes
    ("PrnBarcodeSettings", _i32, (_i32, _i32, _i32, _i32)),
    ("quil_SetBarcodePrintSettings", _i32, (_i32, _i32, _i32, _i32)),
    ("PrnBarcode", _i32, (_i32, c_char_p, _i32)),
    ("quil_PrintBarcode", _i32, (_i32, c_char_p, _i32)),
    ("quil_CheckBarcodeData", _i32, (_i32, c_char_p, _i32, c_char_p, _i32)),
    ("PrnBarcodePDF417", _i32, (_i32, _i32, _i32, _i32, c_char_p, _i32)),
    ("quil_PrintBarcodePDF417", _i32, (_i32, _i32, _i32, _i32, c_char_p, _i32)),
    ("PrnBarcodeQRCode", _i32, (_i32, _i32, c_char_p, _i32)),
    ("quil_PrintBarcodeQRCode", _i32, (_i32, _i32, c_char_p, _i32)),
    # Pictures and logo
    ("PrnImage", _i32, (c_char_p, _i32)),
    ("quil_PrintImage", _i32, (c_char_p, _i32)),
    ("quil_PrintImage16", _i32, (_pu16, _i32)),
    ("quil_PrintImageEx", _i32, (c_char_p, _i32, _i32)),
    ("quil_PrintImageBuffer", _i32, (c_char_p, _i32, _i32, _i32)),
    ("quil_PrintRaster", _i32, (c_char_p, _i32, _i32, _i32, _i32, _i32, _i32)),
    ("PrnSetLogo", _i32, (c_char_p,)),
    ("quil_SetLogo", _i32, (c_char_p,)),
    ("quil_SetLogo16", _i32, (_pu16,)),
    ("PrnLogo", _i32, ()),
    ("quil_PrintLogo", _i32, ()),
    # Settings
    ("PrnGetSetting", _i32, (c_char_p, c_char_p, _i32)),
    ("quil_GetPrinterSetting", _i32, (c_char_p, c_char_p, _i32)),
    ("PrnSetSetting", _i32, (c_char_p, c_char_p)),
    ("quil_SetPrinterSetting", _i32, (c_char_p, c_char_p)),
    ("PrnCommitSettings", _i32, ()),
    ("quil_CommitPrinterSettings", _i32, ()),
    # Magnetic stripe
    ("MSReadCard", _i32, (c_char_p, c_char_p, c_char_p, _i32)),
    ("quil_msr_ReadCard", _i32, (c_char_p, c_char_p, c_char_p, _i32)),
    ("quil_msr_ReadCardSized", _i32, (c_char_p, _i32, c_char_p, _i32, c_char_p, _i32, _i32)),
    ("MSProcessFinancialCard", _i32, (c_char_p, c_char_p, _card)),
    ("quil_msr_ProcessFinancialCard", _i32, (c_char_p, c_char_p, _card)),
    # Contact smart card
    ("SCOpen", _i32, ()),
    ("SCClose", _i32, ()),
    ("SCReset", _i32, (_pi32, _pu8, _pi32)),
    ("SCAPDU_write", _i32, (_i32, _i32, _i32, _i32, c_char_p, _i32, _pu8, _pu8)),
    ("SCAPDU_read", _i32, (_i32, _i32, _i32, _i32, _pu8, _i32, _pu8, _pu8)),
    ("SCAPDU_combined", _i32, (_i32, _i32, _i32, _i32, c_char_p, _i32, _pu8, _i32, _pu8, _pu8)),
    ("quil_scr_SetPowerOn", _i32, ()),
    ("quil_scr_SetPowerOff", _i32, ()),
    ("quil_scr_IsCardPresent", _i32, (_pi32,)),
    ("quil_scr_Reset", _i32, (_pi32, _pu8, _i32)),
    ("quil_scr_Select", _i32, (_i32,)),
    ("quil_scr_Write", _i32, (_i32, _i32, _i32, _i32, c_char_p, _i32)),
    ("quil_scr_Read", _i32, (_i32, _i32, _i32, _i32, _i32, _pu8, _i32)),
    ("quil_scr_Transmit", _i32, (_i32, _i32, _i32, _i32, c_char_p, _i32, _pu8, _i32)),
    ("quil_scr_GetStatus", _i32, (_pi32, _pi32)),
    # Contactless, newer family
    ("quil_mfr_SetPowerOn", _i32, ()),
    ("quil_mfr_SetPowerOff", _i32, ()),
    ("quil_mfr_GetIdentification", _i32, (_pu8,)),
    ("quil_mfr_Config", _i32, ()),
    ("quil_mfr_Request", _i32, (_i32, _pi32)),
    ("quil_mfr_AntiCollision", _i32, (_pu32,)),
    ("quil_mfr_Select", _i32, (c_uint32, _pi32)),
    ("quil_mfr_Authenticate", _i32, (_i32, _i32, c_char_p, c_uint32)),
    ("quil_mfr_AuthenticateEX", _i32, (_i32, _i32, c_char_p, c_uint32)),
    ("quil_mfr_Read", _i32, (_i32, _pu8)),
    ("quil_mfr_WriteData", _i32, (_i32, c_char_p)),
    ("quil_mfr_Increment", _i32, (_i32, _i32, _i32)),
    ("quil_mfr_Decrement", _i32, (_i32, _i32, _i32)),
    ("quil_mfr_Restore", _i32, (_i32, _i32, _i32)),
    ("quil_mfr_WriteValue", _i32, (_i32, _i32)),
    ("quil_mfr_GetSerialNumber", _i32, (_pu32,)),
    ("quil_mfr_Halt", _i32, ()),
    ("quil_mfr_LoadKey", _i32, (_i32, c_char_p)),
    ("quil_mfr_ReadEeprom", _i32, (_i32, _pu8, _i32)),
    ("quil_mfr_WriteEeprom", _i32, (_i32, c_char_p, _i32)),
    # Contactless, older family
    ("MFIdent", _i32, (_pu8,)),
    ("MFInit", _i32, ()),
    ("MFClose", _i32, ()),
    ("MFRequestCard", _i32, (_i32, _pu32)),
    ("MFSelectCard", _i32, (c_uint32,)),
    ("MFHaltCard", _i32, ()),
    ("MFAuthByKey", _i32, (_i32, _i32, c_char_p)),
    ("MFRead", _i32, (_i32, _pu8)),
    ("MFWrite", _i32, (_i32, c_char_p)),
    ("MFValueOperation", _i32, (_i32, _i32, _i32, _i32)),
    ("MFRGetSerial", _i32, (_pu32,)),
    ("MFWriteValue", _i32, (_i32, _i32)),
    # Barcode scanner
    ("BarcodeScan", _i32, (_pi32, _pu8, _i32)),
    ("quil_bcr_ScanBarcode", _i32, (_pi32, _pu8, _i32)),
    ("BarcodeType2Text", _i32, (_i32, c_char_p)),
    ("quil_bcr_Type2Text", _i32, (_i32, c_char_p)),
    # Messages, UTF-8 text, progress (newer libraries)
    ("quil_GetResultText", c_char_p, (_i32,)),
    ("quil_PrintTextUtf8", _i32, (c_char_p,)),
    ("quil_SetProgressHandler", _i32, (PROGRESS_HANDLER, c_void_p)),
    # The names the library knows (newer libraries)
    ("quil_GetSettingCount", _i32, ()),
    ("quil_GetSettingKey", _i32, (_i32, c_char_p, _i32, _pi32)),
    ("quil_GetSettingForm", _i32, (_i32, _pi32, _pi32)),
    ("quil_GetModelCount", _i32, ()),
    ("quil_GetModelName", _i32, (_i32, c_char_p, _i32)),
    ("quil_GetPortDevice", _i32, (_i32, c_char_p, _i32)),
    ("quil_GetConnectionState", _i32, ()),
)

# The printf-style exports take a variable argument list: only the fixed
# argument is declared (ctypes passes the rest as given), and on 32-bit
# Windows they are the only __cdecl exports.
_VARIADIC: Sequence[_Prototype] = (
    ("PrnTextf", _i32, (c_char_p,)),
    ("quil_PrintTextf", _i32, (c_char_p,)),
)

# Exports the first library versions lack; everything else must be there.
_OPTIONAL = frozenset(
    {
        "quil_PrintImageEx",
        "quil_PrintImageBuffer",
        "quil_PrintRaster",
        "quil_GetResultText",
        "quil_PrintTextUtf8",
        "quil_SetProgressHandler",
        "quil_GetSettingCount",
        "quil_GetSettingKey",
        "quil_GetSettingForm",
        "quil_GetModelCount",
        "quil_GetModelName",
        "quil_GetPortDevice",
        "quil_OpenPrinterAt",
        "quil_SelectPrinter",
        "quil_ClosePrinterHandle",
        "quil_SetPortDevice",
        "quil_GetPrinterStatus",
        "quil_WaitPrinted",
        "quil_SetWaitPrinted",
        "quil_SetStatusHandler",
        "quil_GetConnectionState",
        "quil_BeginJob",
        "quil_EndJob",
    }
)

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def library_name() -> str:
    """The file the library is loaded from: ``MORVANE_LIBRARY`` when set,
    otherwise the platform's name for it, found the platform's usual way."""
    given = os.environ.get("MORVANE_LIBRARY")
    if given:
        return given
    if sys.platform == "win32":
        return "tarvPPMorvane.dll"
    return "libtarvPPMorvane.so.0"


def _declare(handle: ctypes.CDLL, prototypes: Sequence[_Prototype], target: ctypes.CDLL) -> None:
    for name, restype, argtypes in prototypes:
        try:
            function = getattr(handle, name)
        except AttributeError:
            if name in _OPTIONAL:
                continue
            raise OSError(f"{library_name()} has no export {name}: not a tarvPPMorvane library") from None
        function.restype = restype
        function.argtypes = list(argtypes)
        setattr(target, name, function)


def load_library(path: Optional[str] = None) -> ctypes.CDLL:
    """Loads the library (``path``, or :func:`library_name`) and declares its
    exports. Raises ``OSError`` when it cannot be loaded or lacks an export."""
    name = path or library_name()
    if sys.platform == "win32":
        # 32-bit Windows exports are __stdcall (WinDLL); 64-bit has one convention.
        handle: ctypes.CDLL = ctypes.WinDLL(name)
    else:
        handle = ctypes.CDLL(name)
    _declare(handle, _PROTOTYPES, handle)
    _declare(ctypes.CDLL(name) if sys.platform == "win32" else handle, _VARIADIC, handle)
    return handle


def library() -> ctypes.CDLL:
    """The library of this process, loaded and declared on first use."""
    global _library
    with _lock:
        if _library is None:
            _library = load_library()
        return _library


def has_export(name: str) -> bool:
    """True when the loaded library has the export ``name``."""
    return hasattr(library(), name)


def c_string(raw: bytes, what: str) -> bytes:
    """``raw`` for an argument the library reads up to its first NUL.

    Raises ``ValueError`` when ``raw`` holds a NUL: the library would see
    only what comes before it, and a text cut short must not pass silently
    (a receipt without its last lines, a setting other than the one named).
    """
    if b"\0" in raw:
        raise ValueError(f"{what} holds a NUL character, which would cut it short")
    return raw
