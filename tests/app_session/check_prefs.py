#!/usr/bin/env python3
"""Checks the bytes of the client's preferences file: the 784-byte little-endian record, then the big-endian
tracker block. Prints the stored window places ("rect NAME L T R B", "visible NAME...") for the caller to compare.
Exit status 0 when every check passed; each failure is printed as 'FAIL: ...'.
  check_prefs.py FILE [--name USERNAME] [--visible toolbar,tasks,...] [--secret TEXT]...
"""
import argparse
import struct
import sys

RECORD = 784
WINDOWS = ["toolbar", "tasks", "news", "chat", "files", "connectedUsers", "tracker"]
RECTS = WINDOWS + ["rsvdA", "rsvdB", "rsvdC"]
WRITTEN = {"toolbar", "tasks", "chat", "connectedUsers"}	# the only windows whose place the client keeps here
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL: " + what)
    return cond


def zeros(data, start, end, what):
    bad = [i for i in range(start, end) if data[i]]
    check(not bad, "%s (bytes %d to %d) not zero: first at %d" % (what, start, end - 1, bad[0] if bad else 0))


def pstring(data, start, size, longest, what):
    """A length-prefixed text in a field of `size` bytes: its length bounded, the bytes after it zero."""
    length = data[start]
    check(length <= longest, "%s: length %d past %d" % (what, length, longest))
    length = min(length, size - 1)
    zeros(data, start + 1 + length, start + size, what + " after its text")
    return bytes(data[start + 1:start + 1 + length])


def check_record(data, args):
    version, vis = struct.unpack_from("<HH", data, 0)
    check(version == 7, "version %d, expected 7" % version)
    visible = [w for i, w in enumerate(WINDOWS) if vis & (1 << i)]
    check(vis >> len(WINDOWS) == 0, "visibility bits past the seven windows: %04x" % vis)
    for name in visible:
        check(name in WRITTEN, "the %s window's visibility bit is set" % name)
    print("visible " + " ".join(visible))
    if args.visible is not None:
        want = [w for w in args.visible.split(",") if w]
        check(sorted(visible) == sorted(want), "visible windows %s, expected %s" % (visible, want))
    for i, name in enumerate(RECTS):
        left, top, right, bottom = struct.unpack_from("<4i", data, 4 + 16 * i)
        if name not in WRITTEN:
            check((left, top, right, bottom) == (0, 0, 0, 0), "the %s rectangle is written" % name)
            continue
        print("rect %s %d %d %d %d" % (name, left, top, right, bottom))
        if name in visible:
            check(left < right and top < bottom, "the visible %s window has an empty rectangle" % name)
    # The sound choices are stored whole, their reserved bytes as the program holds them.
    options, = struct.unpack_from("<I", data, 212)
    check(options >> 9 == 0, "option bits past automaticResponse: %08x" % options)
    pstring(data, 216, 128, 127, "automatic response text")
    name = pstring(data, 344, 33, 31, "user name")
    if args.name is not None:
        check(name == args.name.encode("latin-1"), "user name %r, expected %r" % (name, args.name))
    zeros(data, 377, 505, "the reserved tracker field")
    for i, what in enumerate(["public chat", "private chat", "news", "view text"]):
        size, = struct.unpack_from("<H", data, 505 + 14 * i + 12)
        check(4 <= size <= 50, "the %s colour set's text size %d is outside 4 to 50" % (what, size))
    pstring(data, 561, 128, 127, "firewall text")
    zeros(data, 689, 753, "reserved bytes")
    check(data[753] & ~7 == 0, "byte 753 has bits past useHttp: %02x" % data[753])
    check(data[754] <= 2 and data[755] <= 2, "window kinds %d and %d past 2" % (data[754], data[755]))
    zeros(data, 756, RECORD, "the record's tail")


def check_tracker_block(block):
    if not check(len(block) >= 30, "a tracker block of %d bytes, shorter than its head" % len(block)):
        return
    version, = struct.unpack_from(">I", block, 0)
    check(version == 3, "tracker block version %d, expected 3" % version)
    zeros(block, 4, 12, "the tracker block's zero head")
    bounds = struct.unpack_from(">4h", block, 12)
    print("rect servers %d %d %d %d" % bounds)
    check(block[20] == 0, "tracker block byte 20 is %d" % block[20])
    check(block[21] in (0, 1), "the Servers window's visible byte is %d" % block[21])
    figure, count = struct.unpack_from(">II", block, 22)
    at, lengths = 30, 0
    for n in range(count):
        texts = []
        for what in ["login", "password", "address", "name", "comments"]:
            if not check(at < len(block), "tracker %d: its %s is past the end" % (n + 1, what)):
                return
            size = block[at]
            texts.append(bytes(block[at + 1:at + 1 + size]))
            at += 1 + size
            lengths += size
        check(texts[1] == b"", "tracker %d (%r): a password is stored in the block" % (n + 1, texts[3]))
        if not check(at + 4 <= len(block), "tracker %d: its account flag is past the end" % (n + 1)):
            return
        account, pad = struct.unpack_from(">HH", block, at)
        check(account in (0, 1) and pad == 0, "tracker %d: account %d, padding %d" % (n + 1, account, pad))
        at += 4
        print("tracker %r %r login %r account %d" % (texts[3].decode("latin-1"), texts[2].decode("latin-1"),
                                                     texts[0].decode("latin-1"), account))
    check(at == len(block), "the tracker block holds %d bytes after its %d trackers" % (len(block) - at, count))
    check(figure == 48 + lengths + 9 * count, "size figure %d, expected %d" % (figure, 48 + lengths + 9 * count))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--name")
    parser.add_argument("--visible")
    parser.add_argument("--secret", action="append", default=[])
    args = parser.parse_args()
    with open(args.file, "rb") as f:
        data = f.read()
    if check(len(data) >= RECORD, "a file of %d bytes, shorter than the record" % len(data)):
        check_record(data, args)
        check_tracker_block(data[RECORD:])
    for secret in args.secret:
        clear = secret.encode("latin-1")
        inverted = bytes(b ^ 0xFF for b in clear)
        check(clear not in data and inverted not in data, "a password (%d characters) is in the file" % len(clear))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
