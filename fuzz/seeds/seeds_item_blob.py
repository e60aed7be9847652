"""Id-indexed item blobs as stored in the error-text resources, after the target's choice bytes (two extra ids,
the number of changes, a patch position and value, the blob size), with the changes' bytes after the blob."""
from wire import be16, be32


def blob(items, reserved=bytes(8)):
    """items: [(id, data)] in the order written; the table gets one end entry more."""
    table, data = b"", b""
    for item_id, item in items:
        table += be32(item_id) + be32(len(data))
        data += item
    table += be32(0) + be32(len(data))
    return b"IVA1" + reserved + be32(len(items)) + table + data


def with_choices(body, changes=b"", count=0, extra=(4, 6), patch=(0, 0)):
    return (be32(extra[0]) + be32(extra[1]) + bytes([count]) + be16(patch[0]) + be32(patch[1])
            + be16(len(body)) + body + changes)


def add(item_id, data):
    return bytes([0]) + be32(item_id) + bytes([0, len(data) - 1]) + data


def replace(pick, data):
    return bytes([1]) + be32(pick) + bytes([len(data) - 1]) + data


def remove(pick):
    return bytes([2]) + be32(pick)


def seeds():
    one = blob([(5, b"ABC")])
    errors = blob([(101, b"Could not connect."), (104, b"Refused."), (0x80000000, b"c"), (0xFFFFFFFF, b"last")])
    return {
        "one": with_choices(one),
        "errors": with_choices(errors, extra=(104, 0x80000000)),
        "changes": with_choices(errors, add(7, b"seven") + replace(1, b"new text") + remove(0) + add(0xFFFFFFFE, b"x"),
                                count=4),
        "beyond": with_choices(blob([(5, b"ABC")])[:-1], extra=(5, 0)),
        "patched": with_choices(errors, patch=(12, 0x00FFFFFF)),
    }
