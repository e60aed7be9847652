"""Uncompressed bitmap files of each header size and depth, after the target's choice byte (piece size, fetch)."""
import struct


def bmp(width, height, bits, header=40, colors=(), used=0, gap=0, rows=None):
    entry = 3 if header == 12 else 4
    row_bytes = (bits * width + 31) // 32 * 4
    if rows is None:
        rows = bytes((i * 37 + 11) % 256 for i in range(row_bytes * abs(height)))
    table = b"".join(struct.pack("<BBB", c & 0xFF, c >> 8 & 0xFF, c >> 16) + b"\0" * (entry - 3) for c in colors)
    off = 14 + header + len(table) + gap
    out = b"BM" + struct.pack("<IHHI", off + len(rows), 0, 0, off) + struct.pack("<I", header)
    if header == 12:
        out += struct.pack("<HHHH", width, height, 1, bits)
    else:
        out += struct.pack("<iiHHIIiiII", width, height, 1, bits, 0, len(rows), 2835, 2835, used, 0)
        out += bytes(header - 40)
    return out + table + bytes(gap) + rows


GREYS = [i * 0x010101 for i in range(256)]


def seeds():
    return {
        "24": bytes([3]) + bmp(5, 3, 24),
        "32": bytes([0x85]) + bmp(3, 2, 32),
        "16": bytes([1]) + bmp(3, 3, 16),
        "8": bytes([7]) + bmp(6, 2, 8, colors=GREYS),
        "8used": bytes([0x82]) + bmp(6, 2, 8, colors=GREYS[:20], used=20),
        "4": bytes([2]) + bmp(9, 2, 4, colors=GREYS[:16:1]),
        "1": bytes([0x80]) + bmp(33, 2, 1, colors=[0, 0xFFFFFF]),
        "core8": bytes([5]) + bmp(4, 2, 8, header=12, colors=GREYS),
        "v4": bytes([9]) + bmp(3, 2, 24, header=108, gap=6),
        "v5pal": bytes([4]) + bmp(3, 2, 8, header=124, colors=GREYS[:3], used=3),
        "topdown": bytes([0x83]) + bmp(3, -3, 24),
    }
