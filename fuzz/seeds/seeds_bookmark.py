"""Bookmarks and URLs: a selector (0 a bookmark file's bytes, 1 a URL's text), then the bytes."""
import struct


def bookmark(address, login, password=b"", version=1, magic=b"CRsc"):
    out = bytearray(460)
    out[0:4] = magic
    out[4:6] = struct.pack(">H", version)
    for offset, text in ((134, login), (168, password), (202, address)):
        out[offset:offset + 2] = struct.pack(">H", len(text))
        room = 256 if offset == 202 else 32
        out[offset + 2:offset + 2 + min(len(text), room)] = text[:room]
    return bytes(out)


def seeds():
    return {
        "plain": bytes([0]) + bookmark(b"h.example:5600", b"guest"),
        "old-password": bytes([0]) + bookmark(b"10.0.0.1", b"ann", b"secret"),
        "long-sizes": bytes([0]) + bookmark(b"a" * 300, b"l" * 40, b"p" * 33),
        "version-2": bytes([0]) + bookmark(b"h", b"x", version=2),
        "short": bytes([0]) + bookmark(b"h", b"")[:459],
        "url": bytes([1]) + b"corvane://guest:pw@h.example:5600/Files/Uploads",
        "url-caps": bytes([1]) + b"CORVANE:/a@b@c/News/x",
        "url-bare": bytes([1]) + b"corvane:\\\\share",
    }
