"""Field lists as a server sends them, after the target's choice bytes (header size, two extra ids)."""
from wire import be16, be32, field, field_list

CHOICES = bytes([0]) + be16(101) + be16(9999)


def seeds():
    return {
        "empty": CHOICES + field_list(),
        "login": CHOICES + field_list(field(105, b"guest"), field(106, b"\x9a\x8b"), field(160, be16(151))),
        "integers": CHOICES + field_list(field(107, be16(7)), field(108, be32(0xFFFFFFFB)), field(107, be32(70000))),
        "header4": bytes([4]) + be16(101) + be16(0) + b"HDR!" + field_list(field(101, b"hello")),
        "long": CHOICES + field_list(field(101, bytes(range(256)) * 4)),
    }
