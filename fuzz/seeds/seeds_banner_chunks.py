"""The server banner's bytes after the target's choices: four chunk sizes, a mode byte (bit 0: the size lies
around the cap), the announced size (u16), then the bytes the transfer connection brings."""
from wire import be16


def seeds():
    image = bytes((i * 7) & 0xFF for i in range(300))
    chunks = bytes([0, 9, 0x40, 3])
    return {
        "whole": chunks + b"\x00" + be16(300) + image,
        "short": chunks + b"\x00" + be16(300) + image[:120],
        "longer": chunks + b"\x00" + be16(200) + image,
        "empty": chunks + b"\x00" + be16(0),
        "past the cap": chunks + b"\x01" + be16(17) + image[:10],
    }
