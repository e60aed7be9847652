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
        # A found case: an archive cut inside a raw stream whose header is already bad. The unpacking only gathers
        # what it has and waits for more; the check reads the header and refuses it at once.
        "cut_in_a_bad_stream": bytes.fromhex(
            "00032807c86361726300000001000001c0000000000000000000000000000000000655706461746500000000000000000000"
            "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000400"
            "030003eeeeee666c647200000000000a0001000005546f6f6c73000072617720000000000000000066696c65000000000012"
            "0002000005546f6f6c73000005612e7478740000726177200000008c0000008c46494c500100010000000000000000000000"
            "00000000000002494e464f00000000000000000000004f4d57494e42494e41646f7361000000000000000000000000000000"
            "0000000000780000000000000002494e464f00000000000000000000004f4d57494e42494e41646f73610000000000000000"
            "000000000004736b6970"),
    }
