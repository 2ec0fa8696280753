"""Python binding of tarvPPMorvane, the driver library for Morvane receipt
and mobile printers.

The library is ``libtarvPPMorvane.so.0`` (``tarvPPMorvane.dll`` on
Windows), or the file named by the environment variable
``MORVANE_LIBRARY``; it is loaded on first use. :func:`library` gives the
flat exports, declared for ctypes; :class:`Printer` is the Pythonic layer::

    import morvane

    with morvane.Printer(port=1, baud=115200) as p:
        print(p.model.label, p.info.firmware_version)
        p.text("{=C}{+B}Hello{-B}\\n")
        p.barcode(morvane.BarcodeType.CODE128, "ABC-123")
        p.cut()

    kitchen = morvane.Printer(address="tcp://192.168.1.50")   # by address
"""

from ._library import FinancialCardRecord, PrinterInfoRecord, has_export, library, library_name, load_library
from .errors import PrinterError, Result, TimeoutError, UnknownSettingError, result_text
from .ports import port_device, set_port_device
from .printer import Logo, Printer
from .readers import Contactless, SmartCard
from .settings import SETTING_NAMES, Settings
from .types import (
    Align,
    BarcodeType,
    ConnectionState,
    FinancialCard,
    HriPosition,
    KeyType,
    MagneticCard,
    Model,
    PrinterInfo,
    ScannedBarcode,
    Status,
)

try:
    from ._version import __version__
except ImportError:  # run from the source tree without installing
    __version__ = "0+source"

__all__ = [
    "Align",
    "BarcodeType",
    "ConnectionState",
    "Contactless",
    "FinancialCard",
    "FinancialCardRecord",
    "HriPosition",
    "KeyType",
    "Logo",
    "MagneticCard",
    "Model",
    "Printer",
    "PrinterError",
    "PrinterInfo",
    "PrinterInfoRecord",
    "Result",
    "SETTING_NAMES",
    "ScannedBarcode",
    "Settings",
    "Status",
    "SmartCard",
    "TimeoutError",
    "UnknownSettingError",
    "__version__",
    "has_export",
    "library",
    "library_name",
    "load_library",
    "port_device",
    "result_text",
    "set_port_device",
]
