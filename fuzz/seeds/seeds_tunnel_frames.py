"""GET responses of the tunnel, behind the target's choices: a script length (low nibble) and the script (per piece:
low six bits a size, bit 6 that size times 97, bit 7 a read between pieces)."""
from wire import be32

OK = b"HTTP/1.0 200 OK\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 999999999\r\nContent-Type: corvane/protocol\r\n\r\n"
BLOCK = 14336


def frame(type_, content):
    return be32(type_) + be32(len(content)) + content


def padding(size):
    return frame(2, bytes(size - 8))


def data(content):
    out = frame(1, content)
    return out + padding(BLOCK - len(out)) if len(out) + 8 < BLOCK else out


def choices(script):
    return bytes([len(script)]) + bytes(script)


def seeds():
    first = OK + padding(BLOCK)
    return {
        "established": choices([0x3F]) + first,
        "data": choices([0x05, 0x87, 0x40]) + first + data(b"hello") + frame(1, b"") + data(b"x" * 20000),
        "close": choices([0x01]) + first + data(b"bye") + frame(0, b""),
        "data-first": choices([0x10]) + OK + data(b"early"),
        "cut-in-data": choices([0x83]) + first + frame(1, b"12345")[:10],
        "long-line": choices([0x7F]) + b"HTTP/1.0 200 OK\r\n" + b"h" * 300 + b"\r\n\r\n" + padding(16),
        "bare-lf": choices([]) + b"HTTP/1.0 200 OK\nX: y\n\n" + padding(16) + data(b"q"),
    }
