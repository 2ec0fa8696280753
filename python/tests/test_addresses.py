"""Printers by address: TCP, device paths, several printers at once, and
the port mapping."""

from __future__ import annotations

import socket
import threading
from typing import List

import pytest

import morvane
from conftest import PORT
from receipts import Receipt


def _closed_local_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return int(probe.getsockname()[1])


def _lines(count: int, tag: str) -> str:
    return "".join(f"{tag} line {n}\n" for n in range(count))


def test_network_printer_prints_and_closes(start_printer) -> None:
    vp = start_printer("ZL-72", "--listen", "tcp:127.0.0.1:0", "--no-pty")
    with morvane.Printer(address=vp.address) as p:
        assert repr(p) == f"<morvane.Printer {vp.address}>"
        assert p.port is None and p.model is morvane.Model.ZL72
        p.text(_lines(3, "tcp"))
        p.cut()
        assert Receipt(vp.next_receipt()).ink_box() is not None
    assert p.closed
    # The printer takes one host at a time: closing let the next one in.
    with morvane.Printer(address=vp.address) as again:
        assert again.paper_width == 576


@pytest.mark.parametrize(
    "address, code",
    [
        ("tcp://", morvane.Result.ARGUMENT),
        ("ftp://127.0.0.1", morvane.Result.ARGUMENT),
        ("tcp://127.0.0.1:99999", morvane.Result.ARGUMENT),
        (f"tcp://127.0.0.1:{_closed_local_port()}", morvane.Result.PORT),
        ("/nonexistent/tty", morvane.Result.PORT),
    ],
)
def test_bad_addresses_fail_with_their_code_and_leave_nothing_open(address: str, code: int) -> None:
    with pytest.raises(morvane.PrinterError) as failure:
        morvane.Printer(address=address)
    assert failure.value.code == code
    assert morvane.library().quil_GetPaperWidth() == -6


def test_two_printers_alive_at_once_each_get_their_own_receipt(start_printer) -> None:
    # One on its pseudo-terminal by device path, one on TCP; the calls of
    # the two interleave on one thread.
    on_tty = start_printer("ZL-72")
    on_tcp = start_printer("ZL-72", "--listen", "tcp:127.0.0.1:0", "--no-pty")
    with morvane.Printer(address=on_tty.device) as short, morvane.Printer(address=on_tcp.address) as tall:
        short.text(_lines(2, "short"))
        tall.text(_lines(12, "tall"))
        short.cut()
        tall.cut()
        short_height = Receipt(on_tty.next_receipt()).height
        tall_height = Receipt(on_tcp.next_receipt()).height
    assert tall_height > short_height + 200


def test_two_printers_in_two_threads(start_printer) -> None:
    printers = [start_printer("ZL-72", "--listen", "tcp:127.0.0.1:0", "--no-pty") for _ in range(2)]
    failures: List[BaseException] = []

    def work(address: str, count: int) -> None:
        try:
            with morvane.Printer(address=address) as p:
                for _ in range(3):
                    p.text(_lines(count, "thread"))
                    p.cut()
        except BaseException as failure:  # reported on the main thread
            failures.append(failure)

    threads = [threading.Thread(target=work, args=(vp.address, n)) for vp, n in zip(printers, (1, 8))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=60)
    assert not failures
    heights = [[Receipt(vp.next_receipt()).height for _ in range(3)] for vp in printers]
    assert max(heights[0]) < min(heights[1])


def test_port_printer_and_address_printer_side_by_side(start_printer) -> None:
    on_tcp = start_printer("ZL-72", "--listen", "tcp:127.0.0.1:0", "--no-pty")
    start_printer("HX-41")  # the default printer, on port PORT
    with morvane.Printer(port=PORT) as default, morvane.Printer(address=on_tcp.address) as network:
        assert default.model is morvane.Model.HX41
        assert network.model is morvane.Model.ZL72
        # Each call acts on its own printer whatever was called before.
        assert default.paper_width != network.paper_width
        assert default.model is morvane.Model.HX41
    # A closed address printer does not take the default one with it.
    assert default.closed and network.closed


def test_port_mapped_to_a_network_printer(start_printer) -> None:
    vp = start_printer("ZL-72", "--listen", "tcp:127.0.0.1:0", "--no-pty")
    try:
        morvane.set_port_device(PORT + 1, vp.address)
        assert morvane.port_device(PORT + 1) == vp.address
        with morvane.Printer(port=PORT + 1) as p:
            assert p.port == PORT + 1 and p.address is None
            p.text("mapped\n")
            p.cut()
            assert Receipt(vp.next_receipt()).ink_box() is not None
    finally:
        morvane.set_port_device(PORT + 1, None)
    assert morvane.port_device(PORT + 1) != vp.address
    with pytest.raises(morvane.PrinterError) as failure:
        morvane.set_port_device(PORT + 1, "tcp://")
    assert failure.value.code == morvane.Result.ARGUMENT


def test_reconnect_opens_a_port_by_its_address(vp) -> None:
    with morvane.Printer(port=PORT, reconnect=True) as p:
        assert p.address == str(PORT)
        assert p.model is morvane.Model.ZL72
        # Opened by address: the default printer is still free.
        assert morvane.library().quil_SelectPrinter(0) == 0
        assert morvane.library().quil_GetPaperWidth() == -6
