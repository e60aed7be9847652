"""Flattened file streams and resume records, after the target's choice bytes (flags, held size / 3, cut point,
four chunk sizes, resume record length) and the resume record; the stream is also the file sent back and forth."""
from wire import be16, be32


def choices(flags=0, held=0, cut=0, chunks=(0, 6, 0x80, 0x90), record=b""):
    return bytes([flags, held]) + be16(cut) + bytes(chunks) + bytes([len(record)]) + record


def fork(kind, data, compression=0):
    return kind + be32(compression) + be32(0) + be32(len(data)) + data


def header(version=1):
    return b"FILP" + be16(version) + bytes(16) + be16(2)


def info(name, type_code=b"BINA", creator=b"dosa"):
    return b"MWIN" + type_code + creator + bytes(58) + be16(len(name)) + name + be16(0)


def record(*entries, count=2, size=None):
    body = b"RFLT" + be16(1) + bytes(34) + be16(count) + b"".join(b"DATA" + be32(n) + bytes(8) for n in entries)
    return body if size is None else (body + bytes(size))[:size]


def stream(data, *extra):
    return header() + fork(b"INFO", info(b"a")) + b"".join(extra) + fork(b"DATA", data)


def seeds():
    data = bytes((i * 7) & 0xFF for i in range(300))
    return {
        "empty-file": choices() + stream(b""),
        "plain": choices(flags=2, cut=200, record=record(100)) + stream(data),
        "resumed": choices(flags=1, held=10, cut=131, record=record(0)) + stream(data[:40]),
        "odd-fork": choices(flags=4, cut=60, record=record(5, 7)) + stream(data[:20], fork(b"ODDS", b"xyz")),
        "long-info": choices(flags=6, record=record(size=42)) + header() + fork(b"INFO", bytes(600)) +
                     fork(b"DATA", data[:9]),
        "version2": choices(record=record(3, count=9, size=50)) + header(2) + fork(b"DATA", b"q"),
        "packed": choices(chunks=(23, 0, 15, 1)) + header() + fork(b"DATA", b"abc", compression=1),
    }
