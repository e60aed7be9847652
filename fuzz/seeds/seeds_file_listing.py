"""Listing replies (transaction 200): field 200 records from the listing table, after the target's choice byte and a
local name to test for a partial upload."""
from wire import be16, be32, field, field_list


def record(kind, creator, size, name, name_size=None):
    name_size = len(name) if name_size is None else name_size
    return kind + creator + be32(size) + be32(0) + be16(0) + be16(name_size) + name


def prefixed(choice, local, fields):
    return bytes([choice, len(local)]) + local + field_list(*fields)


def seeds():
    folder = record(b"fldr", b"\0\0\0\0", 3, b"Docs")
    return {
        "mixed": prefixed(0, b"song.mp3", [field(200, record(b"TEXT", b"ttxt", 12, b"readme")), field(200, folder),
                                          field(200, record(b"CRft", b"CRVC", 9, b"song.mp3.cpf")),
                                          field(200, record(b"fldr", b"MACS", 4, b"Upload")),
                                          field(200, record(b"alis", b"MACS", 0, b"alias"))]),
        "folders": prefixed(3, b"Docs", [field(200, folder), field(200, record(b"fldr", b"\0\0\0\0", 0, b"DROP BOX"))]),
        "names": prefixed(0, b"", [field(200, record(b"TEXT", b"ttxt", 1, b"")),
                                   field(200, record(b"TEXT", b"ttxt", 1, b"n" * 255)),
                                   field(200, record(b"TEXT", b"ttxt", 1, b"n" * 300))]),
        "lies": prefixed(4, b"x", [field(200, record(b"TEXT", b"ttxt", 1, b"abc", 200)),
                                   field(200, record(b"TEXT", b"ttxt", 1, b"")[:19]), field(100, b"error")]),
        "empty": prefixed(0, b"", []),
    }
