"""Texts for the text target: a routine selector, that routine's choice bytes, then the outside text."""
import struct

from wire import be16, be32

CONVERSIONS = "diuoxXpcsSn%q"


def le16(value):
    return struct.pack("<H", value)


def fmt(conversion, flags=0, modes=0, width=0, precision=0, value=0, maximum=255, text=b""):
    """modes: bits 0-1 width (1 digits, 2 star), bits 2-3 precision (1 '.', 2 digits, 3 star), 0x10 h, 0x20 l."""
    return (bytes([3, flags, modes, CONVERSIONS.index(conversion)]) + be32(width) + be32(precision) + be32(value)
            + be16(maximum) + text)


def name_address(text, port=0):
    return le16(42) + le16(port) + bytes([len(text)]) + text


def seeds():
    return {
        "hex": bytes([0]) + be16(16) + b"4a:F0 abc aB",
        "guid": bytes([1, 36]) + b"6ba7b810-9dad-11d1-80b4-00c04fd430c8",
        "strtol": bytes([2, 0]) + b"  -0x1A",
        "strtol-big": bytes([2, 1]) + b"99999999999",
        "format-pstring": fmt("S", text=b"hello"),
        "format-width": fmt("d", modes=1, width=5, value=0xFFFFFFD6),
        "format-zero": fmt("d", flags=16, modes=1, width=5, value=0xFFFFFFD6),
        "format-star": fmt("x", flags=8, modes=2 | 12, width=0x80000000, precision=0xFFFFFFFF, value=0),
        "format-half": fmt("u", modes=0x10, value=70000),
        "format-string": fmt("s", modes=2 | 8, width=12, precision=3, maximum=8, text=b"outside text"),
        "format-count": fmt("n", modes=0x10),
        "numbers": bytes([4, 16, 1]) + be32(1234567),
        "seconds": bytes([4, 16, 2]) + be32(90061),
        "address": bytes([5]) + be16(255) + b"  srv1:5500  junk\xe9",
        "url": bytes([6]) + b"corvane://guest:pw@srv:5500/Files/x",
        "url-short": bytes([6]) + b"corvane:srv",
        "record-name": bytes([7]) + name_address(b"10.0.0.5:5500"),
        "record-port": bytes([7]) + name_address(b"host.example.com:80", 5500),
        "record-ip": bytes([7]) + le16(2) + le16(5500) + bytes([127, 0, 0, 1, 0, 0, 0, 0]),
        "run": bytes([8]) + be16(12) + b"see <http://srv/a?b=c> now",
        "run-file": bytes([8]) + be16(3) + b"file:///C:/x.exe",
        "proxy": bytes([9, 0, 1]) + be16(64) + b"www.example.com",
        "proxy-bypass": bytes([9, 12, 1]) + be16(64) + b"a.example.com",
        "proxy-input": bytes([9, 216, 3, 0, 64, 24]) + b"http=hostA:8080 ftp=b:21" + bytes([9]) + b"*.lan a*b" + b"host.lan",
    }
