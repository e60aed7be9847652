#!/usr/bin/env python3
"""Writes a preferences file from its table: the 784-byte little-endian record of version 7 with the main window
shown at a place, the user name, black on white texts of size 12 and the news window's kind; then an empty
tracker block of version 3.
  make_prefs.py FILE NEWS_KIND(0 list, 1 tree, 2 explorer)
"""
import struct
import sys


def main():
    path, kind = sys.argv[1], int(sys.argv[2])
    record = bytearray(784)
    struct.pack_into("<HH", record, 0, 7, 1)	# version 7; the toolbar window visible
    struct.pack_into("<4i", record, 4, 700, 880, 1270, 1010)	# its place, bottom right out of the way
    name = b"guest"
    record[344] = len(name)
    record[345:345 + len(name)] = name
    for i in range(4):	# public chat, private chat, news, view text: black on white, size 12
        struct.pack_into("<6HH", record, 505 + 14 * i, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 12)
    record[754] = 1	# files: tree
    record[755] = kind
    block = struct.pack(">I", 3) + bytes(8) + struct.pack(">4h", 0, 0, 0, 0) + bytes([0, 0]) + struct.pack(">II", 48, 0)
    with open(path, "wb") as f:
        f.write(bytes(record) + block)


if __name__ == "__main__":
    main()
