"""The Servers window's search: u16 text length, the search text, then rows of a name and a description, each
behind a length byte."""
import struct


def case(search, rows):
    out = struct.pack(">H", len(search)) + search
    for name, desc in rows:
        out += bytes([len(name)]) + name + bytes([len(desc)]) + desc
    return out


ROWS = [(b"Alpha Room", b"a place for ab"), (b"CD Shop", b"Music"), (b"", b""), (b"x" * 200, b"ab-cd")]


def seeds():
    return {
        "plain": case(b"ab -cd", ROWS),
        "blanks": case(b"   ", ROWS),
        "dash": case(b"- ", ROWS),
        "caps": case(b"Q", ROWS + [(b"quiet", b"")]),
        "many": case(b" ".join(b"t%d" % i for i in range(30)), ROWS),
    }
