"""PICT files of versions 1 and 2 written from the format's opcode tables, after the target's choice bytes (a seed
for the piece sizes and silence, and whether the screen image is fetched); QuickTime pictures carry JPEG bands made
with cjpeg."""
import shutil

from seeds_jpeg import picture, run
from wire import be16, be32


def rect(top, left, bottom, right):
    return be16(top) + be16(left) + be16(bottom) + be16(right)


class Pict:
    def __init__(self, version, width, height):
        self.version = version
        self.b = bytearray(b"\xee" * 512) + be16(0) + rect(0, 0, height, width)
        if version == 1:
            self.b += b"\x11\x01"
        else:
            self.b += be16(0x11) + be16(0x02FF)
            self.op(0x0C00, bytes(24))

    def op(self, code, data=b""):
        if self.version == 1:
            self.b.append(code)
        else:
            if len(self.b) & 1:
                self.b.append(0)
            self.b += be16(code)
        self.b += data

    def end(self):
        self.op(0xFF)
        return bytes(self.b)


def packbits(row):
    out, i = bytearray(), 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += bytes([257 - run, row[i]])
        else:
            out += bytes([0, row[i]])
        i += run
    return bytes(out)


def packed_rows(rows, row_bytes):
    out = bytearray()
    for row in rows:
        data = packbits(row)
        out += (bytes([len(data)]) if row_bytes <= 250 else be16(len(data))) + data
    return bytes(out)


def pixmap(row_bytes, width, height, pixel_size, components, pack_type):
    return (be16(0x8000 | row_bytes) + rect(0, 0, height, width) + be16(0) + be16(pack_type) + be32(0) +
            be32(0x480000) * 2 + be16(16 if pixel_size > 8 else 0) + be16(pixel_size) + be16(components) +
            be16(8 if pixel_size == 32 else 5 if pixel_size == 16 else pixel_size) + be32(0) * 3)


def colour_table(entries):
    out = be32(0) + be16(0) + be16(len(entries) - 1)
    for i, (r, g, b) in enumerate(entries):
        out += be16(i) + be16(r * 257) + be16(g * 257) + be16(b * 257)
    return out


def rects_and_mode(width, height):
    return rect(0, 0, height, width) * 2 + be16(0)


def seeds():
    choices = bytes([0x10, 1])
    out = {}

    p = Pict(1, 20, 3)
    p.op(0x01, be16(10) + rect(0, 0, 3, 20))
    p.op(0x90, be16(3) + rect(0, 0, 3, 20) + rects_and_mode(20, 3) + bytes([0xA5, 0x5A, 0xF0]) * 3)
    out["v1_bitmap"] = choices + p.end()

    p = Pict(2, 70, 2)
    p.op(0xA1, be16(100) + be16(3) + b"abc")
    p.op(0x98, be16(10) + rect(0, 0, 2, 70) + rects_and_mode(70, 2) + packed_rows([bytes(10), bytes([0xFF]) * 10], 10))
    out["v2_bitmap_packed"] = choices + p.end()

    w, h = 12, 3
    rows = [bytes((x + y) % 4 for x in range(w)) for y in range(h)]
    p = Pict(2, w, h)
    p.op(0x0028, bytes(4) + b"\x02hi")
    p.op(0x0070, be16(10) + bytes(8))
    p.op(0x98, pixmap(w, w, h, 8, 1, 0) + colour_table([(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]) +
         rects_and_mode(w, h) + packed_rows(rows, w))
    out["v2_8bit"] = choices + p.end()

    p = Pict(2, 16, 2)
    p.op(0x98, pixmap(8, 16, 2, 4, 1, 0) + colour_table([(i * 16, 255 - i * 16, i) for i in range(16)]) +
         rects_and_mode(16, 2) + packed_rows([bytes([0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF])] * 2, 8))
    out["v2_4bit"] = choices + p.end()

    w = 6
    row16 = b"".join(be16(v) for v in (0x7FFF, 0x7C00, 0x03E0, 0x001F, 0, 0x4210))
    p = Pict(2, w, 2)
    p.op(0x9A, be32(0xFF) + pixmap(w * 2, w, 2, 16, 3, 3) + rects_and_mode(w, 2) +
         packed_rows([row16, row16], w * 2))
    out["v2_16bit"] = choices + p.end()

    w = 5
    planes = bytes([10, 20, 30, 40, 50]) + bytes([255] * 5) + bytes(5)
    p = Pict(2, w, 2)
    p.op(0x0012, be16(2) + bytes(8) + bytes(6))
    p.op(0x9A, be32(0xFF) + pixmap(w * 4, w, 2, 32, 3, 4) + rects_and_mode(w, 2) + packed_rows([planes] * 2, w * 4))
    out["v2_32bit"] = choices + p.end()

    p = Pict(2, 4, 1)
    p.op(0x8200, be32(8) + bytes(8))
    out["quicktime"] = choices + p.end()
    out.update(band_seeds(choices))
    return out


def jpeg_opcode(jpeg, width, height):
    """The compressed-picture opcode: its header, the image description, then the stream."""
    matrix = be32(0x10000) + be32(0) * 3 + be32(0x10000) + be32(0) * 3 + be32(0x40000000)
    header = be16(0) + matrix + be32(0) + rect(0, 0, 0, 0) + be16(0x40) + rect(0, 0, height, width) + be32(0) * 2
    name = b"\x0cPhoto - JPEG".ljust(32, b"\0")
    description = (be32(86) + b"jpeg" + be32(0) + be16(0) + be16(0) + be16(1) + be16(1) + b"appl" + be32(0) +
                   be32(0x200) + be16(width) + be16(height) + be32(0x480000) * 2 + be32(len(jpeg)) + be16(1) + name +
                   be16(24) + be16(0xFFFF))
    return be32(len(header) + len(description) + len(jpeg)) + header + description + jpeg


def bands(jpegs):
    """A picture of JPEG streams given as (bytes, width, height), one opcode each."""
    p = Pict(2, jpegs[0][1], jpegs[0][2])
    for jpeg, width, height in jpegs:
        p.op(0x8200, jpeg_opcode(jpeg, width, height))
    return p.end()


def band_seeds(choices):
    if not shutil.which("cjpeg"):
        return {}
    rgb = (run(["cjpeg", "-quality", "75"], picture(16, 8, 3)), 16, 8)
    grey = (run(["cjpeg", "-grayscale"], picture(16, 4, 1)), 16, 4)
    progressive = (run(["cjpeg", "-progressive"], picture(16, 16, 3)), 16, 16)
    wider = (run(["cjpeg"], picture(24, 4, 3)), 24, 4)
    garbage = (b"\xff\xd8\xff\x01" + bytes(60), 16, 8)
    return {
        "band": choices + bands([rgb]),
        "two_bands": choices + bands([rgb, grey]),
        "progressive_band": bytes([0x11, 0]) + bands([grey, progressive]),
        "band_of_another_width": choices + bands([rgb, wider, grey]),
        "corrupt_band": bytes([0x20, 1]) + bands([rgb, garbage]),
    }
