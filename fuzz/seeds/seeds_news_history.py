"""News read history files ("nzcr"): a fresh file and one with lists, each after the target's steps (a count and
two bytes a step: load, mark, set the listing's count, write, check and purge)."""
import struct


def be32(value):
    return struct.pack(">I", value)


def le32(value):
    return struct.pack("<I", value)


BLOCK = 32
BITMAP_AT = (439 - 1) * BLOCK + 512


def history(categories=(), lists=(), free=(), hint=56):
    """categories: (guid byte, first block, access serial, add serial); lists: (first block, ids); free: blocks a
    damaged bitmap marks free."""
    head = b"nzcr" + be32(2) + be32(BLOCK) + be32(439) + be32(2) + be32(hint) + be32(1) + be32(500)
    head += be32(len(categories)) + be32(len(categories) + 1)
    data = bytearray(head + b"\0" * (512 - len(head)))
    data += b"\0" * (BITMAP_AT + 64 - len(data))
    used = set(range(1, 441))
    for i, (guid, first, access, add) in enumerate(categories):
        record = b"\xa0" + b"\0" * 14 + bytes([guid]) + be32(first) + be32(access) + be32(add)
        data[512 + 28 * i:512 + 28 * (i + 1)] = record
    for first, ids in lists:
        at = (first - 1) * BLOCK + 512
        body = be32(len(ids)) + b"".join(le32(i) for i in ids)
        if len(data) < at + len(body):
            data += b"\0" * (at + len(body) - len(data))
        data[at:at + len(body)] = body
        used.update(range(first, first + (len(body) + BLOCK - 1) // BLOCK))
    for block in used - set(free):
        data[BITMAP_AT + (block - 1) // 8] |= 0x80 >> ((block - 1) % 8)
    return bytes(data)


def steps(*pairs):
    return bytes([len(pairs)]) + b"".join(bytes(p) for p in pairs)


def seeds():
    load, mark, unmark, total, write = 0, 1, 0x10, 2, 3
    return {
        "fresh": steps((load, 1), (mark, 5), (mark, 9), (total, 2), (write, 0), (load, 1), (unmark, 5)) + history(),
        "lists": steps((load, 2), (mark, 3), (write, 0), (load, 3), (mark, 200)) +
                 history([(2, 441, 1, 0), (3, 442, 2, 7)], [(441, [1, 2, 3, 4, 5, 6, 7]), (442, list(range(1, 20)))]),
        "damaged-list": steps((load, 2), (mark, 1)) + history([(2, 441, 1, 0)], [(441, [5, 3])]),
        "none": steps((load, 7), (mark, 1)),
        "zero-guid": steps((load, 0xF5), (load, 4)) + history(),
        "bad-magic": steps() + b"nzcs" + history()[4:],
        # Damaged bitmaps that mark the table's blocks, or the bitmap's own, free.
        "bitmap-frees-table": steps((load, 2), (mark, 1)) + history([(2, 0, 1, 0)], free=range(1, 439)),
        "bitmap-frees-itself": steps((load, 2), (mark, 1)) + history([(2, 0, 1, 0)], free=(439, 440)),
        "bitmap-frees-all": steps((load, 2), (mark, 1)) + history([(2, 0, 1, 0)], free=range(1, 441), hint=1),
    }
