"""Reading the virtual printer's receipt PNGs."""

from __future__ import annotations

import pathlib
from typing import Optional, Tuple

import pytest

Image = pytest.importorskip("PIL.Image")
ImageOps = pytest.importorskip("PIL.ImageOps")


class Receipt:
    """A receipt as black (True) and white dots."""

    def __init__(self, path: pathlib.Path) -> None:
        with Image.open(path) as image:
            self.gray = image.convert("L")
        self.width, self.height = self.gray.size

    def ink_box(self) -> Optional[Tuple[int, int, int, int]]:
        """The box (left, top, right, bottom) around every black dot."""
        return ImageOps.invert(self.gray).point(lambda v: 255 if v > 127 else 0).getbbox()

    def black(self, x: int, y: int) -> bool:
        return self.gray.getpixel((x, y)) < 128

    def transitions(self, y: int) -> int:
        """How often a row changes between black and white."""
        row = [self.black(x, y) for x in range(self.width)]
        return sum(1 for a, b in zip(row, row[1:]) if a != b)
