"""Byte builders shared by the seed modules: big-endian integers and field lists."""
import struct


def be16(value):
    return struct.pack(">H", value)


def be32(value):
    return struct.pack(">I", value)


def field(field_id, data):
    return be16(field_id) + be16(len(data)) + data


def field_list(*fields):
    return be16(len(fields)) + b"".join(fields)
