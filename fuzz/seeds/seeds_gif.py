"""GIF files written from the format's tables, after the target's choice byte (the seed of the piece sizes)."""
import struct

CHOICES = bytes([7])
FOUR = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])


def le16(value):
    return struct.pack("<H", value)


def lzw(pixels, size):
    """Literal codes only, with a clear code before the code width would grow."""
    clear, width = 1 << size, size + 1
    room = (1 << width) - clear - 2
    codes, used = [clear], 0
    for pixel in pixels:
        if used == room:
            codes.append(clear)
            used = 0
        codes.append(pixel)
        used += 1
    codes.append(clear + 1)
    value = sum(code << (i * width) for i, code in enumerate(codes))
    data = value.to_bytes((len(codes) * width + 7) // 8, "little")
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"


def header(width, height, table=FOUR, version=b"89a"):
    flags = 0x80 | (len(table) // 3).bit_length() - 2 if table else 0
    return b"GIF" + version + le16(width) + le16(height) + bytes([flags, 0, 0]) + table


def image(width, height, pixels, interlaced=False, local=b"", size=2, left=0, top=0):
    flags = (0x40 if interlaced else 0) | ((0x80 | (len(local) // 3).bit_length() - 2) if local else 0)
    return b"," + le16(left) + le16(top) + le16(width) + le16(height) + bytes([flags]) + local + bytes([size]) + \
        lzw(pixels, size)


def control(flags, delay, transparent):
    return b"!\xf9\x04" + bytes([flags]) + le16(delay) + bytes([transparent, 0])


def pattern(count, colours):
    return [(i * 7 + i // 3) % colours for i in range(count)]


def seeds():
    return {
        "plain": CHOICES + header(4, 3) + image(4, 3, pattern(12, 4)) + b";",
        "87a": CHOICES + header(2, 2, version=b"87a") + image(2, 2, [0, 1, 2, 3]) + b";",
        "interlaced": CHOICES + header(3, 9) + image(3, 9, pattern(27, 4), interlaced=True) + b";",
        "animation": CHOICES + header(6, 6) + b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00" + control(9, 10, 2) +
        image(6, 6, pattern(36, 4)) + image(3, 2, pattern(6, 2), local=bytes([0, 0, 0, 9, 9, 9]), left=2, top=3) +
        control(4, 5, 0) + image(2, 5, pattern(10, 4), interlaced=True) + b";",
        "extensions": CHOICES + header(5, 2) + b"!\xfe\x03abc\x00" + b"!\x01\x0c" + bytes(12) + b"\x02hi\x00" +
        b"!\x42\x01x\x00\x00" + image(5, 2, pattern(10, 4)) + b";",
        "no_table_wide_codes": CHOICES + header(40, 4, table=b"") + image(40, 4, pattern(160, 200), size=8),
    }
