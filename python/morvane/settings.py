"""The printer's configuration as a mapping of setting names to texts."""

from __future__ import annotations

import ctypes
from typing import Callable, Iterator, MutableMapping

from ._library import c_string
from .errors import Result, UnknownSettingError, check

__all__ = ["Settings", "SETTING_NAMES"]

#: Every setting name the library knows; a printer has the ones of its model.
SETTING_NAMES = (
    "Identification:Name", "Identification:FirmwareVersion", "Identification:BatteryLevel",
    "Identification:BatteryLevelPercent", "Identification:HeadTemperature", "Identification:Capabilities",
    "Identification:UniversalReader", "Identification:SerialNumber", "Identification:AvailablePrintSpeeds",
    "Sound:PowerOn", "Sound:MSR", "Sound:Barcode", "Sound:Bell",
    "Print:Density", "Print:Font", "Print:LineSpace", "Print:Speed", "Print:Country", "Print:CodePage",
    "Print:EuroPosition", "Print:CRasLF", "Print:DisableLF", "Print:DisableLFAfterCR",
    "USB:Class", "USB:VendorID", "USB:ProductIDPrinter", "USB:ProductIDSerial", "USB:Manufacturer", "USB:Model",
    "USB:Device",
    "USBA:Enabled", "USBA:SlaveMode", "USBA:RawMode", "USBA:RemoteWakeup",
    "USBB:Enabled", "USBB:SlaveMode", "USBB:RawMode", "USBB:RemoteWakeup",
    "General:RTC", "General:Timeout", "General:USBTimeout", "General:PortSpeed", "General:DisableCoverOpen",
    "General:ProtocolMode", "General:XonXoff", "General:DisableCutter", "General:DefaultDisplay",
    "General:SmallRoll", "General:DisableESCt", "General:ExtendedCommands", "General:BlackMarkMode",
    "Bluetooth:Enabled", "Bluetooth:Discoverable", "Bluetooth:SavePairingInformation", "Bluetooth:PairingKey",
    "Bluetooth:DeviceName",
    "WiFi:Enabled", "WiFi:IPAddress", "WiFi:SubnetMask", "WiFi:DefaultGateway", "WiFi:EnableDHCP",
    "WiFi:LocalPort", "WiFi:NetworkMode", "WiFi:IBSSChannel", "WiFi:RegionalDomain", "WiFi:NetworkSSID",
    "WiFi:PowerManagement", "WiFi:Password",
    "LAN:Enabled", "LAN:EnableDHCP", "LAN:LocalPort", "LAN:IPAddress", "LAN:SubnetMask", "LAN:DefaultGateway",
    "LAN:MACAddress",
)  # fmt: skip

# Values are at most 199 characters; one more byte keeps the terminator.
_VALUE_BUFFER = 256
# Texts cross as UTF-8; bytes that are not UTF-8 survive a round trip.
_ENCODING = "utf-8"
_ERRORS = "surrogateescape"


class Settings(MutableMapping[str, str]):
    """``printer.settings``: read, change and commit the printer's settings.

    The first read or assignment of a connection fetches them all from the
    printer; assignments change the library's table only; :meth:`commit`
    sends the changes and has the printer store them (it takes seconds).
    Names are compared without regard to case. Iteration yields the
    settings this printer has. A name or value with a NUL character in it
    raises ``ValueError``.
    """

    def __init__(self, call: Callable[..., int]) -> None:
        self._call = call
        # The library fetches the settings on the first read of a
        # connection; until then it knows none of them, so the first
        # assignment reads first.
        self._loaded = False

    def __getitem__(self, key: str) -> str:
        buffer = ctypes.create_string_buffer(_VALUE_BUFFER)
        code = self._call("quil_GetPrinterSetting", _key(key), buffer, _VALUE_BUFFER, check_code=False)
        self._loaded = True
        if code == Result.NOT_SUPPORTED:
            raise UnknownSettingError(code, f"quil_GetPrinterSetting({key!r})")
        check(code, "quil_GetPrinterSetting")
        return buffer.value.decode(_ENCODING, _ERRORS)

    def __setitem__(self, key: str, value: object) -> None:
        name = _key(key)
        text = value if isinstance(value, str) else str(value)
        raw = c_string(text.encode(_ENCODING, _ERRORS), f"the value of setting {key!r}")
        if not self._loaded:
            # Reads nothing into no buffer, but has the library fetch them all.
            loaded = self._call("quil_GetPrinterSetting", name, None, 0, check_code=False)
            if loaded != Result.NOT_SUPPORTED:
                check(loaded, "quil_GetPrinterSetting")
            self._loaded = True
        code = self._call("quil_SetPrinterSetting", name, raw, check_code=False)
        if code == Result.NOT_SUPPORTED:
            raise UnknownSettingError(code, f"quil_SetPrinterSetting({key!r})")
        check(code, "quil_SetPrinterSetting")

    def __delitem__(self, key: str) -> None:
        raise TypeError("printer settings cannot be removed")

    def __iter__(self) -> Iterator[str]:
        for name in SETTING_NAMES:
            if name in self:
                yield name

    def __len__(self) -> int:
        return sum(1 for _ in self)

    def __contains__(self, key: object) -> bool:
        if not isinstance(key, str) or "\0" in key:
            return False
        try:
            self[key]
        except KeyError:
            return False
        return True

    def commit(self) -> None:
        """Sends the changed settings and has the printer store them; raises
        :class:`PrinterError` when the printer stopped taking them."""
        self._call("quil_CommitPrinterSettings")

    def __repr__(self) -> str:
        return "<morvane.Settings>"



def _key(key: str) -> bytes:
    return c_string(key.encode(_ENCODING), f"setting name {key!r}")
