"""A tracker's bytes after the client's greeting: a piece size byte, then the greeting and listing messages."""
import struct


def record(address, port, users, name, desc):
    return bytes(address) + struct.pack(">HHH", port, users, 0) + bytes([len(name)]) + name + bytes([len(desc)]) + desc


def message(kind, data):
    return struct.pack(">HH", kind, len(data)) + data


def listing(total, records, tail=b""):
    return message(1, struct.pack(">HH", total, 0) + b"".join(records) + tail)


GREETING = b"CRTK" + struct.pack(">H", 1)


def seeds():
    one = record([127, 0, 0, 1], 5500, 3, b"Alpha", b"The first room")
    two = record([10, 0, 0, 2], 5501, 0, b"", b"")
    return {
        "split": bytes([3]) + GREETING + listing(2, [one]) + listing(2, [two]),
        "partial": bytes([1]) + GREETING + listing(2, [one], two[:7]) + listing(2, [two]),
        "other-types": bytes([5]) + GREETING + message(2, one) + message(1, b"") + message(1, b"\0\1") + listing(1, [two]),
        "total-0": bytes([0]) + GREETING + listing(0, []) + listing(5, [one]),
        "bad-magic": bytes([2]) + b"CRTX" + struct.pack(">H", 1) + listing(1, [one]),
        "bad-version": bytes([2]) + b"CRTK" + struct.pack(">H", 2),
        "long-texts": bytes([7]) + GREETING + listing(1, [record([1, 2, 3, 4], 1, 65535, b"n" * 255, b"d" * 255)]),
    }
