"""Preferences files: the 784-byte little-endian record, then the big-endian tracker block."""
import struct


def text(value, room):
    data = bytes([len(value)]) + value
    return data + bytes(room - len(data))


def record(version=7, name=b"Kestrel", firewall=b"", sizes=(12, 12, 12, 12), kinds=(1, 2)):
    out = struct.pack("<HH", version, 0x2F)
    out += b"".join(struct.pack("<4i", *r) for r in [(10, 20, 300, 80), (400, 20, 700, 300)] + [(0, 0, 0, 0)] * 8)
    out += bytes([1]) + bytes(15) + struct.pack("<H", 0x0003) + bytes(2)
    out += struct.pack("<hHII", 414, 0, 0, 0)
    out += struct.pack("<4I", 1000, 2000, 3600, 77)
    out += struct.pack("<I", 0x0105)
    out += text(b"Away", 128) + text(name, 33) + bytes(128)
    out += b"".join(struct.pack("<7H", 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, s) for s in sizes)
    out += text(firewall, 128) + bytes(64)
    out += bytes([0x05, kinds[0], kinds[1]]) + bytes(28)
    assert len(out) == 784
    return out


def tracker(login, password, address, name, comments, account):
    fields = [login, password, address, name, comments]
    return b"".join(bytes([len(f)]) + f for f in fields) + struct.pack(">HH", account, 0)


def block(trackers, version=3, count=None):
    body = b"".join(trackers)
    figure = 48 + sum(len(t) for t in trackers)  # each tracker: its string lengths plus 9
    head = struct.pack(">I8x4hBBII", version, 30, 40, 530, 440, 0, 1, figure, len(trackers) if count is None else count)
    return head + body


def seeds():
    two = [tracker(b"", b"", b"127.0.0.1", b"Local", b"", 0), tracker(b"ann", b"old", b"127.0.0.2:5498", b"Two", b"x", 1)]
    return {
        "record-only": record(),
        "with-block": record(firewall=b"127.0.0.1:1080") + block(two),
        "block-cut": record() + block(two)[:45],
        "block-v2": record() + block(two, version=2),
        "block-huge-count": record() + block(two[:1], count=0xFFFFFFFF),
        "version-6": record(version=6) + block(two),
        "short": record()[:783],
        "odd-values": record(name=b"n" * 31, sizes=(4, 5, 65535, 50), kinds=(7, 255)),
    }
