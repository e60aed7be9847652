"""Accounts: a selector (even: a 352 reply's field list; odd: a maximum, then a client information text)."""
import struct


def field_list(fields):
    return struct.pack(">H", len(fields)) + b"".join(struct.pack(">HH", i, len(d)) + d for i, d in fields)


def inv(text):
    return bytes(255 - b for b in text)


def seeds():
    return {
        "reply": bytes([0]) + field_list([(102, b"Ada"), (105, inv(b"ada")), (106, inv(b"secret")),
                                          (110, bytes([0x60, 0x70, 0, 0x80, 0x80, 0, 0, 0]))]),
        "reply-long-login": bytes([0]) + field_list([(105, inv(b"l" * 64)), (110, b"\xff\xff\xff")]),
        "reply-no-password": bytes([0]) + field_list([(102, b"x" * 63), (105, inv(b"ab")), (106, b"")]),
        "info": bytes([1, 63]) + b"nickname: Ada\rAccount:    ada\rAddress:    127.0.0.1",
        "info-no-address": bytes([1, 10]) + b"Account:    someone long",
    }
