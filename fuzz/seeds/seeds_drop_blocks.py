"""Drop blocks: a reader selector, three choice bytes (piece sizes, the path's room), then the block."""
import struct


def le32(value):
    return struct.pack("<I", value)


def file_list(names, wide):
    header = le32(20) + le32(0) + le32(0) + le32(0) + le32(1 if wide else 0)
    code = "utf-16-le" if wide else "latin-1"
    end = b"\0\0" if wide else b"\0"
    return header + b"".join(n.encode(code) + end for n in names) + end


def seeds():
    return {
        "text": bytes([0, 3, 0, 0]) + b"one\r\ntwo\r\n\r\nthree\0tail",
        "text-unended": bytes([0, 1, 0, 0]) + b"\n\nno end",
        "sized": bytes([1, 5, 0, 0]) + le32(6) + b"abcdef",
        "sized-short": bytes([1, 0, 0, 0]) + le32(100) + b"abc",
        "files": bytes([2, 0, 0, 0]) + file_list(["C:\\a.txt", "C:\\b"], False),
        "files-wide": bytes([2, 0, 0, 0]) + file_list(["C:\\x"], True),
        "files-unended": bytes([2, 0, 0, 0]) + le32(20) + bytes(16) + b"abc",
        "promised": bytes([3, 1, 0, 0]) + b"report.txt",
        "promised-escape": bytes([3, 1, 0, 0]) + b"..\\..\\evil.exe",
        "promised-device": bytes([3, 0, 20, 0]) + b"CON.",
    }
