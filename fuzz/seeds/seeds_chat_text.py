"""Chat text: a selector (0 the scramble tables, 1 an entry's text, 2 a received 106 text, 3 a written line), then
its operands."""
import struct


def seeds():
    return {
        "tables": bytes([0]) + b"123" + struct.pack(">III", 1, 2, 3) + bytes([2]),
        "tables-odd": bytes([0]) + b"\x00/~" + struct.pack(">III", 0xFFFFFFFF, 10, 0) + bytes([3]),
        "entry": bytes([1]) + b"caf\x8e\x07 ok\r",
        "entry-tab": bytes([1]) + b"\tline\nmore",
        "received-cr": bytes([2, 1]) + b"123" + b"\r",
        "received-scrambled": bytes([2, 0]) + b"123" + b"\r Ada:  hello \"there\" 42\xca",
        "received-no-colon": bytes([2, 0]) + b"999" + b"no colon\xca",
        "line-rename": bytes([3, 0, 63]) + b"a" * 63 + bytes([63]) + b"b" * 63,
        "line-long": bytes([3, 4, 255]) + b"c" * 255 + bytes([0]),
    }
