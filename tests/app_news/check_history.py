#!/usr/bin/env python3
"""Checks the bytes of the client's news read history ("News History"), from the file's tables: the 512-byte
header, the 28-byte category records sorted by GUID, the allocation bitmap, and each category's id list (a
big-endian count, then little-endian ids in ascending order). Prints "category GUIDHEX ids ID,ID,..." a line.
Exit status 0 when every check passed; each failure is printed as 'FAIL: ...'.
  check_history.py FILE [--expect GUIDHEX=ID,ID,...]...
"""
import argparse
import struct
import sys

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL: " + what)
    return cond


def bit(bitmap, block):
    return bitmap[(block - 1) // 8] & (0x80 >> ((block - 1) % 8)) != 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--expect", action="append", default=[])
    args = parser.parse_args()
    data = open(args.file, "rb").read()
    if not check(len(data) >= 14592, "a file of %d bytes, shorter than a fresh one (14,592)" % len(data)):
        return 1
    magic, version, block, bitmap_at, bitmap_len, hint, table_at, maximum, count, next_sn = \
        struct.unpack_from(">4sIIIIIIIII", data, 0)
    check(magic == b"nzcr" and version == 2, "magic %r version %d" % (magic, version))
    check(block == 32 and table_at == 1 and maximum == 500, "block size %d, table at %d, maximum %d" %
          (block, table_at, maximum))
    check(count <= maximum, "%d categories past the maximum" % count)
    check(not any(data[40:512]), "the header's tail is not zero")
    check(1 <= hint <= bitmap_len * block, "the free-search hint %d is outside the bitmap" % hint)
    at = lambda n: (n - 1) * block + 512
    bitmap = data[at(bitmap_at):at(bitmap_at) + bitmap_len * block]
    check(len(bitmap) == bitmap_len * block, "the bitmap runs past the file")
    used = {}
    def take(first, blocks, what):
        for b in range(first, first + blocks):
            check(b not in used, "block %d of %s is also %s's" % (b, what, used.get(b)))
            check(b <= len(bitmap) * 8 and bit(bitmap, b), "block %d of %s is not marked in use" % (b, what))
            used[b] = what
    take(table_at, (maximum * 28 + block - 1) // block, "the table")
    take(bitmap_at, bitmap_len, "the bitmap")
    guids, serials = [], []
    for i in range(count):
        record = data[at(table_at) + 28 * i:at(table_at) + 28 * (i + 1)]
        guid, first, access, add = record[:16], *struct.unpack_from(">III", record, 16)
        check(not guids or guids[-1] < guid, "category %d is out of GUID order" % i)
        guids.append(guid)
        serials.append(access)
        check(access < next_sn, "category %d's access serial %d is not below the next %d" % (i, access, next_sn))
        ids = []
        if first:
            n, = struct.unpack_from(">I", data, at(first))
            ids = list(struct.unpack_from("<%dI" % n, data, at(first) + 4))
            check(ids == sorted(set(ids)), "category %s's ids are not ascending" % guid.hex())
            take(first, ((n + 1) * 4 + block - 1) // block, "the list of " + guid.hex())
        print("category %s ids %s add %d" % (guid.hex(), ",".join(map(str, ids)), add))
        for e in args.expect:
            want_guid, want_ids = e.split("=")
            if want_guid == guid.hex():
                want = [int(x) for x in want_ids.split(",") if x]
                check(ids == want, "category %s holds %s, expected %s" % (guid.hex(), ids, want))
    for e in args.expect:
        check(bytes.fromhex(e.split("=")[0]) in guids, "no category %s" % e.split("=")[0])
    # Every block marked in use belongs to something.
    for b in range(1, len(bitmap) * 8 + 1):
        if bit(bitmap, b) and b not in used:
            check(False, "block %d is marked in use but holds nothing" % b)
            break
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
