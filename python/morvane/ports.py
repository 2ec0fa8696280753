"""Where the numbered ports lead: the process's own mapping of a port
number to an address, ahead of the environment variable ``MORVANE_COMn``."""

from __future__ import annotations

import ctypes
from typing import Optional

from ._library import c_string, has_export, library
from .errors import check

__all__ = ["port_device", "set_port_device"]


def _require(name: str) -> None:
    if not has_export(name):
        raise NotImplementedError(f"this tarvPPMorvane library has no {name}")


def set_port_device(port: int, address: Optional[str]) -> None:
    """Points port ``port`` at ``address`` (as ``Printer(address=...)`` takes
    it), so that code opening ``Printer(port=port)``, or a program calling
    the library by port number, reaches that printer; ``None`` removes the
    mapping."""
    _require("quil_SetPortDevice")
    raw = None if address is None else c_string(address.encode("utf-8"), "address")
    check(library().quil_SetPortDevice(port, raw), "quil_SetPortDevice")


def port_device(port: int) -> str:
    """The device or address an open of port ``port`` opens."""
    _require("quil_GetPortDevice")
    lib = library()
    length = check(lib.quil_GetPortDevice(port, None, 0), "quil_GetPortDevice")
    device = ctypes.create_string_buffer(length + 1)
    check(lib.quil_GetPortDevice(port, device, len(device)), "quil_GetPortDevice")
    return device.value.decode("utf-8", "replace")
