"""Resource data files as the builder writes them, after the target's choice bytes (flags, an extra type and id,
an extra error id)."""
import importlib.util
import pathlib
import struct

from wire import be16, be32

_spec = importlib.util.spec_from_file_location(
    "mkrez", pathlib.Path(__file__).resolve().parents[2] / "tools" / "mkrez.py")
mkrez = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(mkrez)


def code(text):
    return struct.unpack(">I", text.encode("ascii"))[0]


def choices(flags=0, extra_type="TEST", extra_id=9, text_id=117):
    return bytes([flags]) + be32(code(extra_type)) + be32(extra_id) + be16(text_id)


def iva1(items):
    """An id-indexed blob: the ids with their text offsets, an end entry, then the texts."""
    table, data = b"", b""
    for item_id, text in sorted(items.items()):
        table += be32(item_id) + be32(len(data))
        data += text
    return b"IVA1" + bytes(8) + be32(len(items)) + table + be32(0) + be32(len(data)) + data


def soun(channels, width, rate, samples):
    frames = len(samples) // (channels * width)
    header = b"KLSN" + struct.pack(">HBBII", 1, channels, width, rate, frames) + bytes(8)
    return header + be32(0) + be32(len(samples)) + samples


def msgb(numbers, strings):
    return struct.pack(">6h", *numbers) + b"".join(bytes([len(s)]) + s for s in strings)


def pixm_layer(width, height, row_bytes, table_at, rows_at, colors, depth, clear=None):
    record = struct.pack(">6I", width, height, row_bytes, 0, table_at, rows_at) + bytes(4)
    record += (clear or bytes(4)) + struct.pack(">HHI", 0, colors, 0)
    return record + bytes([depth]) + bytes(4) + bytes([1 if clear else 0]) + bytes(2)


def pixm(layers, data):
    return bytes(14) + be16(len(layers)) + b"".join(layers) + data


def icon16():
    """Two 8-bit layers sharing one table, the first colour transparent."""
    table = bytes([255, 255, 255, 0, 0, 0, 0, 0, 200, 30, 30, 0])
    small = bytes((x + y) % 3 for y in range(4) for x in range(4))
    large = bytes((x * y) % 3 for y in range(8) for x in range(8))
    layers = [pixm_layer(4, 4, 4, 0, 12, 3, 8, table[:4]), pixm_layer(8, 8, 8, 0, 12 + 16, 3, 8, table[:4])]
    return pixm(layers, table + small + large)


def items():
    return {
        (code("EMSG"), 4): iva1({116: b"The file is in use.", 117: b"Access denied."}),
        (code("EMSG"), 3): iva1({101: b"Out of memory."}),
        (code("SOUN"), 1): soun(1, 1, 11025, bytes(range(64))),
        (code("SOUN"), 2): soun(2, 2, 22050, bytes(32)),
        (code("MSGB"), 128): msgb((1, 0, 2, 0, 0, 0), [b"Title", b"Hello %#s", b"OK", b"Cancel", b""]),
        (code("PIXM"), 128): icon16(),
        (code("JPEG"), 128): b"",
    }


def seeds():
    full = mkrez.build(items())
    return {
        "empty": choices(),
        "one": choices() + mkrez.build({(code("TEST"), 1): b"ab"}),
        "full": choices(1, "EMSG", 4, 116) + full,
        "muted": choices(2, "SOUN", 1, 101) + full,
        "sounds": choices(0, "SOUN", 2) + mkrez.build({k: v for k, v in items().items() if k[0] == code("SOUN")}),
    }
