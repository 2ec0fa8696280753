"""A virtual printer on a pseudo-terminal for each test that asks for one.

MORVANE_VIRTUAL_PRINTER names the program (default: the release build's);
MORVANE_LIBRARY the library the binding loads.
"""

from __future__ import annotations

import os
import pathlib
import queue
import re
import socket
import subprocess
import threading
from typing import Iterator, List, Optional

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
PORT = 7
RECEIPT_LINE = re.compile(r"Receipt (\d+) written: (\S+?)(?:,| \()")


def _program() -> str:
    given = os.environ.get("MORVANE_VIRTUAL_PRINTER")
    if given:
        return given
    return str(ROOT / "build/release/virtual-printer/morvane-virtual-printer")


class VirtualPrinter:
    """The running program: its receipts as they are written, its control socket."""

    def __init__(self, tmp: pathlib.Path, model: str, extra: List[str]) -> None:
        self.out = tmp / "receipts"
        self.control_path = tmp / "control.sock"
        args = [_program(), "--model", model, "--framed", "--port", str(PORT), "--out", str(self.out)]
        args += ["--control", str(self.control_path), *extra]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        assert self.process.stdout is not None
        # The pseudo-terminal and its port line, unless --no-pty; then the
        # TCP address when it listens.
        self.device = ""
        self.address = ""
        if "--no-pty" not in extra:
            self.device = self.process.stdout.readline().strip()
            assignment = self.process.stdout.readline().strip()
            assert assignment == f"MORVANE_COM{PORT}={self.device}", assignment
        if "--listen" in extra:
            self.address = self.process.stdout.readline().strip()
            assert self.address.startswith("tcp://"), self.address
        self._receipts: "queue.Queue[pathlib.Path]" = queue.Queue()
        self._reader = threading.Thread(target=self._read_output, daemon=True)
        self._reader.start()

    def _read_output(self) -> None:
        assert self.process.stdout is not None
        for line in self.process.stdout:
            match = RECEIPT_LINE.match(line)
            if match:
                self._receipts.put(pathlib.Path(match.group(2)))

    def next_receipt(self, timeout: float = 10.0) -> pathlib.Path:
        """The file of the next receipt the printer writes."""
        return self._receipts.get(timeout=timeout)

    def control(self, command: str) -> str:
        """Sends one control command and returns its answer line."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.settimeout(5)
            connection.connect(str(self.control_path))
            connection.sendall(command.encode() + b"\n")
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = connection.recv(256)
                if not chunk:
                    break
                answer += chunk
        return answer.decode().strip()

    def stop(self) -> None:
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


@pytest.fixture
def start_printer(tmp_path: pathlib.Path, monkeypatch: pytest.MonkeyPatch) -> Iterator:
    """start_printer(model="ZL-72", *options) starts a virtual printer; the
    last one started with a pseudo-terminal is port PORT."""
    started: List[VirtualPrinter] = []

    def start(model: str = "ZL-72", *extra: str) -> VirtualPrinter:
        # The first printer keeps the test's folder; any further one has its own.
        folder = tmp_path if not started else tmp_path / f"printer-{len(started) + 1}"
        folder.mkdir(exist_ok=True)
        printer = VirtualPrinter(folder, model, list(extra))
        started.append(printer)
        if printer.device:
            monkeypatch.setenv(f"MORVANE_COM{PORT}", printer.device)
        return printer

    yield start
    for printer in started:
        printer.stop()


@pytest.fixture
def vp(start_printer) -> VirtualPrinter:
    """A virtual ZL-72 with its readers."""
    return start_printer()


@pytest.fixture
def printer(vp: VirtualPrinter) -> Iterator:
    import morvane

    with morvane.Printer(port=PORT, baud=115200) as p:
        yield p


def pillow() -> Optional[object]:
    try:
        from PIL import Image
    except ImportError:
        return None
    return Image
