"""Enumerations and records of the Pythonic layer."""

from __future__ import annotations

import ctypes
import enum
from dataclasses import dataclass
from typing import Optional, Tuple

from ._library import FinancialCardRecord, PrinterInfoRecord, StatusRecord, has_export, library

# A buffer this size holds every model name and its terminator.
_MODEL_NAME_BUFFER = 16

__all__ = [
    "Status",
    "Model",
    "BarcodeType",
    "Align",
    "HriPosition",
    "KeyType",
    "PrinterInfo",
    "MagneticCard",
    "FinancialCard",
    "ScannedBarcode",
]


class Model(enum.IntEnum):
    """Model index of :attr:`PrinterInfo.model` (``enum MorvaneModel``)."""

    MQ21 = 0
    MQ22 = 1
    MQ23 = 2
    RQ8 = 3
    HX41 = 4
    HX43 = 5
    ZL11 = 6
    ZL12 = 7
    ZL13 = 8
    ZL31 = 9
    ZL71 = 10
    ZL72 = 11
    HX44 = 12

    @property
    def label(self) -> str:
        """The model's name as printed on it, as the library names it."""
        if has_export("quil_GetModelName"):
            buffer = ctypes.create_string_buffer(_MODEL_NAME_BUFFER)
            if library().quil_GetModelName(self.value, buffer, _MODEL_NAME_BUFFER) >= 0:
                return buffer.value.decode("ascii")
        # A library too old to name its models: the member's name with the
        # hyphen the printers carry.
        return self.name[:2] + "-" + self.name[2:]


class ConnectionState(enum.IntEnum):
    """How the printer's link stands (:meth:`Printer.connection_state`)."""

    CONNECTED = 0  #: the link is up
    LOST = 1  #: the link was found gone and is not back
    RECONNECTED = 2  #: the link was lost and opened again since the last query


class BarcodeType(enum.IntEnum):
    """Linear barcode types of :meth:`Printer.barcode`."""

    UPC_A = 0
    UPC_E = 1
    EAN13 = 2
    EAN8 = 3
    CODE39 = 4
    ITF = 5
    CODABAR = 6
    CODE93 = 7
    CODE128 = 8
    PDF417 = 9


class Align(enum.IntEnum):
    """Horizontal placement of pictures and barcodes."""

    LEFT = 0
    CENTER = 1
    RIGHT = 2


class HriPosition(enum.IntEnum):
    """Where a linear barcode's human-readable text goes."""

    NONE = 0
    ABOVE = 1
    BELOW = 2
    BOTH = 3


class KeyType(enum.IntEnum):
    """MIFARE key of :meth:`Contactless.authenticate`."""

    A = 0x60
    B = 0x61


def _text(raw: bytes) -> str:
    return raw.split(b"\0", 1)[0].decode("latin-1")


@dataclass(frozen=True)
class PrinterInfo:
    """The printer's identity record."""

    name: str
    model: int
    firmware_version: int
    paper_width: int
    logo_max_height: int
    logo_memory: int
    cut_feed: int
    capability_flags: Tuple[int, ...]
    config_flags: Tuple[int, ...]
    more_config_flags: Tuple[int, ...]

    @classmethod
    def from_record(cls, record: PrinterInfoRecord) -> "PrinterInfo":
        return cls(
            name=_text(bytes(record.name)),
            model=record.model,
            firmware_version=record.firmwareVersion,
            paper_width=record.paperWidth,
            logo_max_height=record.logoMaxHeight,
            logo_memory=record.logoMemory,
            cut_feed=record.cutFeed,
            capability_flags=tuple(record.capabilityFlags),
            config_flags=tuple(record.configFlags),
            more_config_flags=tuple(record.moreConfigFlags),
        )

    @property
    def model_enum(self) -> Optional[Model]:
        """The model as a :class:`Model`, None for an index outside the table."""
        try:
            return Model(self.model)
        except ValueError:
            return None


@dataclass(frozen=True)
class FinancialCard:
    """A payment card's fields, split from its tracks."""

    pan: str
    name: str
    month: int
    year: int
    service_code: str
    discretionary: str

    @classmethod
    def from_record(cls, record: FinancialCardRecord) -> "FinancialCard":
        return cls(
            pan=_text(bytes(record.pan)),
            name=_text(bytes(record.name)),
            month=record.month,
            year=record.year,
            service_code=_text(bytes(record.serviceCode)),
            discretionary=_text(bytes(record.discretionary)),
        )


@dataclass(frozen=True)
class MagneticCard:
    """The tracks of a swipe as read, sentinels included; "" for a track
    the card does not carry."""

    track1: str
    track2: str
    track3: str


@dataclass(frozen=True)
class ScannedBarcode:
    """A barcode read by the scanner."""

    symbology: int
    name: str
    data: bytes

    @property
    def text(self) -> str:
        """The data as text (Latin-1, which keeps every byte)."""
        return self.data.decode("latin-1")


@dataclass(frozen=True)
class Status:
    """What :attr:`Printer.status` reads: the sensor byte decoded (bits 0-1
    paper near end, 2-3 paper out, 5 cover open), the raw byte beside it,
    and what the connection knows."""

    sensor: int
    paper_near_end: bool
    paper_out: bool
    cover_open: bool
    framed: bool
    reply_error: bool
    reply_busy: bool
    #: battery charge 0-100, or None on models without a battery
    battery_percent: Optional[int]
    #: the link: 0 connected, 1 lost, 2 reconnected since last asked
    link: int

    @classmethod
    def from_record(cls, record: StatusRecord) -> "Status":
        return cls(
            sensor=record.sensor,
            paper_near_end=bool(record.paperNearEnd),
            paper_out=bool(record.paperOut),
            cover_open=bool(record.coverOpen),
            framed=bool(record.framed),
            reply_error=bool(record.replyError),
            reply_busy=bool(record.replyBusy),
            battery_percent=None if record.batteryPercent < 0 else int(record.batteryPercent),
            link=record.link,
        )
