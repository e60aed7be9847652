"""Path data, URL paths, names and folder listings, after the target's choice bytes (name buffer size - 1, levels
asked, URL buffer size, resolve option index, level word, listing start cursor, then a length-prefixed name)."""
import struct

from wire import be16, be32


def choices(name=b"", max_name=255, asked=9, url_max=300, option=0, word=0, start=0):
    return bytes([max_name, asked]) + be16(url_max) + bytes([option]) + be16(word) + be32(start) + \
        bytes([len(name)]) + name


def path_data(*levels):
    return be16(len(levels)) + b"".join(be16(0) + bytes([len(level)]) + level for level in levels)


def list_entry(name, type_code=b"BINA"):
    entry = type_code + b"dosa" + struct.pack("<IIIHHIHHI", 3, 0, 0, 2026, 0, 86400, 2026, 0, 86400)
    entry += bytes([len(name)]) + name
    return entry + bytes(((len(name) + 40) & ~3) - len(entry))


def seeds():
    return {
        "levels": choices() + path_data(b"files", b"..", b"report.txt"),
        "named": choices(name=b"item.doc", option=2) + path_data(b"a", b"b"),
        "hostile": choices(option=4) + path_data(b"..", b"C:", b"COM\xb9", b"lpt\xb2.txt"),
        "device-name": choices(name=b"COM\xb3.log") + path_data(b"sub"),
        "url": choices(url_max=40) + b"/files/../x//y",
        "cut": choices(max_name=3) + path_data(b"one", b"two")[:-1],
        "listing": choices(start=4) + struct.pack("<I", 2) + list_entry(b"a.txt") + list_entry(b"x" * 60),
        "listing-cut": choices() + struct.pack("<I", 2) + list_entry(b"ab") + b"TAIL" + bytes(32) + b"\xc8zz",
    }
