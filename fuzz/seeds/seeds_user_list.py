"""Changes of a user list: an operation byte (0 add a field list, 1 update, 2 remove, 3 search, 4 find, 5 clear),
then its operands, again and again."""
import struct


def user(uid, icon, flags, name, size=None):
    return struct.pack(">HhHH", uid, icon, flags, len(name) if size is None else size) + name


def add(records):
    out = bytes([0, len(records)])
    for r in records:
        out += bytes([200]) + struct.pack(">H", len(r)) + r
    return out


def update(uid, icon, flags, name):
    return bytes([1]) + struct.pack(">HhH", uid, icon, flags) + bytes([len(name)]) + name


def seeds():
    users = add([user(1, 0, 0, b"Ada"), user(2, 128, 0x0F, b"x" * 70), user(3, 191, 2, b"Bo", size=3000), b"\0\4"])
    return {
        "add": users,
        "rename": users + update(1, 0, 0, b"Ada Lovelace"),
        "flags-only-long": users + update(2, 128, 1, b"x" * 63),
        "long-301": users + update(3, 5, 0, b"n" * 255),
        "remove": users + bytes([2]) + struct.pack(">H", 2) + bytes([2]) + struct.pack(">H", 9),
        "search": users + bytes([3, 2]) + b"bO" + bytes([4]) + struct.pack(">H", 3),
        "clear": users + bytes([5, 0]) + users,
    }
