"""The printer's configuration as a mapping of setting names to texts."""

from __future__ import annotations

import ctypes
from typing import Callable, Iterator, MutableMapping, Optional, Sequence, Tuple, Union, overload

from ._library import c_string, has_export, library, library_name
from .errors import Result, UnknownSettingError, check

__all__ = ["Settings", "SETTING_NAMES"]

# A buffer this size holds every setting name and its terminator
# (MORVANE_SETTING_KEY_SIZE).
_KEY_BUFFER = 50


class _SettingNames(Sequence[str]):
    """Every setting name the library knows, in its table order, asked of
    the library on first use (importing the package loads nothing)."""

    def __init__(self) -> None:
        self._names: Optional[Tuple[str, ...]] = None

    def _all(self) -> Tuple[str, ...]:
        if self._names is None:
            if not has_export("quil_GetSettingCount"):
                raise OSError(f"{library_name()} cannot list its settings (no quil_GetSettingCount): it is "
                              "older than this binding")
            names = []
            handle = library()
            buffer = ctypes.create_string_buffer(_KEY_BUFFER)
            for index in range(handle.quil_GetSettingCount()):
                check(handle.quil_GetSettingKey(index, buffer, _KEY_BUFFER, None), "quil_GetSettingKey")
                names.append(buffer.value.decode("ascii"))
            self._names = tuple(names)
        return self._names

    @overload
    def __getitem__(self, index: int) -> str: ...

    @overload
    def __getitem__(self, index: slice) -> Tuple[str, ...]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[str, Tuple[str, ...]]:
        return self._all()[index]

    def __len__(self) -> int:
        return len(self._all())

    def __eq__(self, other: object) -> bool:
        if isinstance(other, _SettingNames):
            return self._all() == other._all()
        return isinstance(other, tuple) and self._all() == other

    def __hash__(self) -> int:
        return hash(self._all())

    def __repr__(self) -> str:
        return repr(self._all())


#: Every setting name the library knows; a printer has the ones of its model.
SETTING_NAMES: Sequence[str] = _SettingNames()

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
