"""User records of field 300: a reader selector (0 one record, 1 a field list, 2 the client's own list), then data."""
import struct


def user(uid, icon, flags, name, size=None):
    return struct.pack(">HhHH", uid, icon, flags, len(name) if size is None else size) + name


def field_list(fields):
    return struct.pack(">H", len(fields)) + b"".join(struct.pack(">HH", i, len(d)) + d for i, d in fields)


def seeds():
    return {
        "record": bytes([0]) + user(7, 128, 0x0F, b"alice"),
        "record-icon-0": bytes([0]) + user(8, 0, 0, b"bob"),
        "record-long-size": bytes([0]) + user(9, 414, 0, b"short", size=60000),
        "record-long-name": bytes([0]) + user(10, 414, 0, b"n" * 200),
        "list": bytes([1]) + field_list([(300, user(1, 0, 0, b"one")), (300, user(2, 191, 2, b"two" * 100)), (300, b"\0\1")]),
        "client": bytes([2, 7, 3]) + b"out" + bytes([4]) + b"maxi" + struct.pack(">H", 414),
    }
