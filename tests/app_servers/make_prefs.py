#!/usr/bin/env python3
"""Writes a preferences file from the tables: the 784-byte little-endian record of version 7 (the main, tasks and
chat windows visible, the user's name) and the big-endian tracker block with the trackers given.
  make_prefs.py FILE [--name NAME] [--tracker NAME=ADDRESS]...
"""
import argparse
import struct


def record(name):
    out = bytearray(784)
    struct.pack_into("<HH", out, 0, 7, 0x0B)  # toolbar, tasks, chat
    struct.pack_into("<4i", out, 4, 0, 0, 400, 120)  # the main window at the top left
    struct.pack_into("<4i", out, 20, 880, 40, 1150, 250)  # the tasks window at the right
    struct.pack_into("<4i", out, 52, 0, 700, 360, 893)  # the chat window at the bottom left
    struct.pack_into("<H", out, 180, 0)  # no sounds
    struct.pack_into("<I", out, 212, 0x0E)  # queue transfers, join and leave, date and time
    out[344] = len(name)
    out[345:345 + len(name)] = name
    for i in range(4):  # black on white, size 12
        struct.pack_into("<7H", out, 505 + 14 * i, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 12)
    out[753] = 0x01  # tooltips
    out[754], out[755] = 1, 2
    return bytes(out)


def block(trackers):
    body = b""
    lengths = 0
    for name, address in trackers:
        texts = [b"", b"", address, name, b""]
        body += b"".join(bytes([len(t)]) + t for t in texts) + struct.pack(">HH", 0, 0)
        lengths += sum(len(t) for t in texts)
    figure = 48 + lengths + 9 * len(trackers)
    head = struct.pack(">I8x4hBBII", 3, 420, 200, 820, 560, 0, 0, figure, len(trackers))
    return head + body


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--name", default="tester")
    parser.add_argument("--tracker", action="append", default=[])
    args = parser.parse_args()
    trackers = [tuple(t.encode("latin-1") for t in item.split("=", 1)) for item in args.tracker]
    with open(args.file, "wb") as f:
        f.write(record(args.name.encode("latin-1")) + block(trackers))


if __name__ == "__main__":
    main()
