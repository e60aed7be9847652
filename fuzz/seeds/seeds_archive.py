"""Update archives after the target's choice bytes (mode: even unpacks, odd inflates; four chunk sizes): a raw
file in a folder, a zlib file named to launch, an unknown item, a zlib file of more than one output block; and a
zlib stream alone."""
import zlib

from seeds_flatten import fork, header, info
from wire import be16, be32


def stream(name, data):
    return header() + fork(b"INFO", info(name)) + fork(b"DATA", data)


def path(*levels):
    return be16(len(levels)) + b"".join(be16(0) + bytes([len(level)]) + level for level in levels)


def item(kind, levels, data=b"", compression=b"raw ", decompressed=None, reserved=b""):
    p = path(*levels)
    size = len(data) if decompressed is None else decompressed
    return (kind + be32(0) + be16(len(p)) + p + be16(len(reserved)) + reserved + compression + be32(size) +
            be32(len(data)) + data)


def zitem(levels, content):
    flat = stream(levels[-1], content)
    return item(b"file", levels, zlib.compress(flat), b"zlib", len(flat))


def archive(items, launch=0, reserved=b""):
    body = b"".join(items)
    name = b"\x06Update".ljust(64, b"\0")
    total = 98 + len(reserved) + len(body)
    return (b"carc" + be32(1) + be32(total) + bytes(16) + name + be16(len(items)) + be16(launch) +
            be16(len(reserved)) + reserved + body)


def seeds():
    unpack = bytes([0, 3, 40, 7, 200])
    return {
        "folder_and_files": unpack + archive([
            item(b"fldr", [b"Tools"]),
            item(b"file", [b"Tools", b"a.txt"], stream(b"a.txt", b"hello")),
            zitem([b"run.exe"], b"MZ" * 50),
            item(b"note", [b"x"], b"skip"),
        ], launch=3, reserved=b"\xee" * 3),
        "hostile_levels": unpack + archive([item(b"file", [b"..", b"CON", b"a:b"], stream(b"a:b", b"x"))]),
        "past_a_block": unpack + archive([zitem([b"big.bin"], b"\0" * (300 << 10))]),
        "inflate": bytes([9, 1, 2, 3, 4]) + zlib.compress(b"abc" * 300),
    }
