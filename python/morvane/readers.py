"""The smart card and contactless readers of ``printer.smart_card`` and
``printer.contactless``. Each is powered for the duration of a ``with``
block (or between :meth:`power_on` and :meth:`power_off`)."""

from __future__ import annotations

import ctypes
from typing import Callable, Tuple, Union

from .types import KeyType

__all__ = ["SmartCard", "Contactless"]

# An answer to reset and a response APDU fit in 258 bytes; more room costs nothing.
_RESPONSE_BUFFER = 512


class _Reader:
    _power_on = ""
    _power_off = ""

    def __init__(self, call: Callable[..., int]) -> None:
        self._call = call

    def power_on(self) -> None:
        """Powers the reader."""
        self._call(self._power_on)

    def power_off(self) -> None:
        """Powers the reader off."""
        self._call(self._power_off)

    def __enter__(self) -> "_Reader":
        self.power_on()
        return self

    def __exit__(self, *exc: object) -> None:
        self.power_off()


class SmartCard(_Reader):
    """The contact smart-card reader."""

    _power_on = "quil_scr_SetPowerOn"
    _power_off = "quil_scr_SetPowerOff"

    def __enter__(self) -> "SmartCard":
        self.power_on()
        return self

    @property
    def present(self) -> bool:
        """True when a card is in the slot."""
        present = ctypes.c_int32()
        self._call("quil_scr_IsCardPresent", ctypes.byref(present))
        return present.value != 0

    def select(self, slot: int) -> None:
        """Selects the card slot."""
        self._call("quil_scr_Select", slot)

    def reset(self) -> bytes:
        """Resets the card and returns its whole answer to reset."""
        first = ctypes.c_int32()
        rest = (ctypes.c_uint8 * _RESPONSE_BUFFER)()
        count = self._call("quil_scr_Reset", ctypes.byref(first), rest, _RESPONSE_BUFFER)
        return bytes([first.value & 0xFF]) + bytes(rest[: max(0, count - 1)])

    def transmit(self, cla: int, ins: int, p1: int, p2: int, data: bytes = b"") -> Tuple[bytes, int, int]:
        """Sends a command APDU and returns (response data, SW1, SW2)."""
        response = (ctypes.c_uint8 * _RESPONSE_BUFFER)()
        count = self._call(
            "quil_scr_Transmit", cla, ins, p1, p2, bytes(data) or None, len(data), response, _RESPONSE_BUFFER
        )
        return (bytes(response[:count]),) + self.status

    def read(self, cla: int, ins: int, p1: int, p2: int, le: int) -> bytes:
        """A command that expects ``le`` bytes of response (0: up to 256)."""
        response = (ctypes.c_uint8 * _RESPONSE_BUFFER)()
        count = self._call("quil_scr_Read", cla, ins, p1, p2, le, response, _RESPONSE_BUFFER)
        return bytes(response[:count])

    def write(self, cla: int, ins: int, p1: int, p2: int, data: bytes) -> None:
        """A command that carries data and expects none back."""
        self._call("quil_scr_Write", cla, ins, p1, p2, bytes(data) or None, len(data))

    @property
    def status(self) -> Tuple[int, int]:
        """SW1 and SW2 of the card's last answer."""
        sw1, sw2 = ctypes.c_int32(), ctypes.c_int32()
        self._call("quil_scr_GetStatus", ctypes.byref(sw1), ctypes.byref(sw2))
        return sw1.value, sw2.value


class Contactless(_Reader):
    """The contactless (MIFARE Classic) reader. Failures carry the reader's
    status ``s`` as the code ``s - 10000``."""

    _power_on = "quil_mfr_SetPowerOn"
    _power_off = "quil_mfr_SetPowerOff"

    def __enter__(self) -> "Contactless":
        self.power_on()
        return self

    @property
    def identification(self) -> bytes:
        """The reader's identification."""
        buffer = (ctypes.c_uint8 * 64)()
        count = self._call("quil_mfr_GetIdentification", buffer)
        return bytes(buffer[:count])

    def config(self) -> None:
        """Configures the reader for MIFARE cards."""
        self._call("quil_mfr_Config")

    def request(self, all_cards: bool = False) -> int:
        """Asks the cards in the field to answer: their answer to request."""
        answer = ctypes.c_int32()
        self._call("quil_mfr_Request", 1 if all_cards else 0, ctypes.byref(answer))
        return answer.value

    def anticollision(self) -> int:
        """The serial number of one card in the field."""
        serial = ctypes.c_uint32()
        self._call("quil_mfr_AntiCollision", ctypes.byref(serial))
        return serial.value

    def select(self, serial: int) -> int:
        """Selects the card; its acknowledgement (SAK)."""
        acknowledge = ctypes.c_int32()
        self._call("quil_mfr_Select", serial, ctypes.byref(acknowledge))
        return acknowledge.value

    def find_card(self, all_cards: bool = False) -> int:
        """Request, anticollision and select: the serial of the selected card."""
        self.request(all_cards)
        serial = self.anticollision()
        self.select(serial)
        return serial

    def authenticate(self, key_type: Union[KeyType, str, int], block: int, key: bytes, serial: int) -> None:
        """Authenticates a block's sector with a 6-byte key A or B."""
        kind = ord(key_type) if isinstance(key_type, str) else int(key_type)
        self._call("quil_mfr_Authenticate", kind, block, _key(key), serial)

    def read(self, block: int) -> bytes:
        """The 16 bytes of a block."""
        data = (ctypes.c_uint8 * 16)()
        self._call("quil_mfr_Read", block, data)
        return bytes(data)

    def write(self, block: int, data: bytes) -> None:
        """Writes 16 bytes (to the block last read or authenticated)."""
        if len(data) != 16:
            raise ValueError("a block is 16 bytes")
        self._call("quil_mfr_WriteData", block, bytes(data))

    def increment(self, block: int, value: int, transfer_block: int = -1) -> None:
        """Adds to a value block, stored into ``transfer_block`` (default: the same)."""
        self._call("quil_mfr_Increment", block, block if transfer_block < 0 else transfer_block, value)

    def decrement(self, block: int, value: int, transfer_block: int = -1) -> None:
        """Subtracts from a value block, stored into ``transfer_block``."""
        self._call("quil_mfr_Decrement", block, block if transfer_block < 0 else transfer_block, value)

    def restore(self, block: int, transfer_block: int) -> None:
        """Copies a value block into ``transfer_block``."""
        self._call("quil_mfr_Restore", block, transfer_block, 0)

    def write_value(self, block: int, value: int) -> None:
        """Formats a block as a value block holding ``value``."""
        self._call("quil_mfr_WriteValue", block, value)

    @property
    def serial_number(self) -> int:
        """The serial of the selected card."""
        serial = ctypes.c_uint32()
        self._call("quil_mfr_GetSerialNumber", ctypes.byref(serial))
        return serial.value

    def halt(self) -> None:
        """Puts the card to sleep."""
        self._call("quil_mfr_Halt")

    def load_key(self, key_number: int, key: bytes) -> None:
        """Stores a key in the reader."""
        self._call("quil_mfr_LoadKey", key_number, _key(key))

    def read_eeprom(self, address: int, length: int) -> bytes:
        """Reads 0-255 bytes of the reader's memory."""
        buffer = (ctypes.c_uint8 * max(1, length))()
        self._call("quil_mfr_ReadEeprom", address, buffer, length)
        return bytes(buffer[:length])

    def write_eeprom(self, address: int, data: bytes) -> None:
        """Writes 0-255 bytes of the reader's memory."""
        self._call("quil_mfr_WriteEeprom", address, bytes(data), len(data))


def _key(key: bytes) -> bytes:
    if len(key) != 6:
        raise ValueError("a MIFARE key is 6 bytes")
    return bytes(key)
