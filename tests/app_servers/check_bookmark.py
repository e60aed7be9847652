#!/usr/bin/env python3
"""Checks a bookmark file the client wrote against the record's table: 460 big-endian bytes, "CRsc", version 1,
bytes 6 to 133 zero, then login, password and address each as a u16 size and a zero-filled field; the password's
size is 0 and its field zero (the password lives in the credential store).
Exit status 0 when every check passed; each failure is printed as 'FAIL: ...'.
  check_bookmark.py FILE --address TEXT --login TEXT
"""
import argparse
import struct
import sys

FIELDS = [("login", 134, 32), ("password", 168, 32), ("address", 202, 256)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--address", required=True)
    parser.add_argument("--login", default="")
    args = parser.parse_args()
    data = open(args.file, "rb").read()
    failures = []

    def check(cond, what):
        if not cond:
            failures.append(what)
            print("FAIL: " + what)
        return cond

    if not check(len(data) == 460, "%d bytes, not 460" % len(data)):
        return 1
    check(data[0:4] == b"CRsc", "magic %r" % data[0:4])
    check(struct.unpack_from(">H", data, 4)[0] == 1, "version %d" % struct.unpack_from(">H", data, 4)[0])
    check(not any(data[6:134]), "bytes 6 to 133 not zero")
    want = {"login": args.login.encode("latin-1"), "password": b"", "address": args.address.encode("latin-1")}
    for name, at, room in FIELDS:
        size = struct.unpack_from(">H", data, at)[0]
        body = data[at + 2:at + 2 + room]
        check(size == len(want[name]), "%s size %d, expected %d" % (name, size, len(want[name])))
        check(body[:size] == want[name], "%s %r, expected %r" % (name, body[:size], want[name]))
        check(not any(body[size:]), "%s field not zero-filled after its text" % name)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
