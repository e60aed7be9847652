"""The hit data of a server item dropped on a file view: the name's length and bytes, a u16 path size in the
machine's order (little-endian here) and the path data."""
import struct

from wire import be16


def path(*levels):
    return be16(len(levels)) + b"".join(be16(0) + bytes([len(n)]) + n for n in levels)


def hit(name, data):
    return bytes([len(name)]) + name + struct.pack("<H", len(data)) + data


def seeds():
    return {
        "root": hit(b"readme.txt", b""),
        "folder": hit(b"Old", path(b"Docs")),
        "long": hit(b"n" * 200, path(b"Docs")),
        "hostile": hit(b"..\\CON", path(b"..", b"x")),
        "cut": hit(b"abc", path(b"Docs"))[:-3],
        "no name": b"\x00\x00\x00",
    }
