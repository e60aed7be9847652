"""Server bytes after an accepted handshake, behind the target's choices: flags (bit 0 dispose the connection
first, bit 1 claim on every data message, bits 2-4 a small cap on incomplete requests), the number of requests
sent (ids from 1, types from 107), a script of steps (low nibble a chunk size, high nibble an action), the wire."""
from wire import be16, be32, field, field_list


def packet(is_reply, type_, id_, data, total=None, error=0):
    total = len(data) if total is None else total
    return bytes([0, 1 if is_reply else 0]) + be16(type_) + be32(id_) + be32(error) + be32(total) + be32(len(data)) + data


def choices(flags, requests, script):
    return bytes([flags, requests, len(script)]) + bytes(script)


def seeds():
    hello = field_list(field(101, b"hello"), field(102, be16(7)))
    agreed = field_list(field(100, b"ok"))
    # steps: whole chunks; chunks of 20 with claims and reads; 1-byte chunks with timers and disposals
    whole = [0x0F]
    claims = [0x87, 0x9A, 0xC7, 0xD7, 0xE7]
    small = [0x00, 0xF0, 0x80, 0xE0, 0x90]
    halves = hello[:4], hello[4:]
    return {
        "reply": choices(0, 1, whole) + packet(True, 107, 1, agreed),
        "reply-two-packets": choices(1, 2, claims)
        + packet(True, 108, 2, halves[0], len(hello)) + packet(True, 108, 2, halves[1], len(hello))
        + packet(True, 107, 1, agreed, error=3),
        "server-request": choices(2, 0, claims) + packet(False, 300, 500, hello),
        "request-in-two": choices(0, 0, claims)
        + packet(False, 300, 600, halves[0], len(hello)) + packet(False, 107, 601, agreed)
        + packet(False, 300, 600, halves[1], len(hello)),
        "incomplete-past-cap": choices(3 << 2, 1, claims)
        + b"".join(packet(False, 300, 700 + i, b"\0", 100) for i in range(4)),
        "unknown-reply-and-empty": choices(0, 1, small)
        + packet(True, 107, 99, agreed) + packet(False, 111, 40, b"") + packet(True, 107, 1, agreed),
        "too-large": choices(0, 1, whole) + bytes([0, 1]) + be16(107) + be32(1) + be32(0) + be32(0xFFFFFFFF) * 2,
        "time-out": choices(1, 3, [0xF0, 0x10]) + packet(True, 109, 3, agreed),
    }
