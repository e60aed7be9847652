"""Bundle listing replies (transaction 370): fields 323 of the newer format and 320 of the older one."""
from wire import be16, be32, field, field_list


def bundle(name, count=0):
    return be16(2) + be16(count) + bytes([len(name)]) + name


def category(name, count=1, guid=b"\xc0" + b"\0" * 14 + b"\x01", add_sn=1, del_sn=0):
    return be16(3) + be16(count) + guid + be32(add_sn) + be32(del_sn) + bytes([len(name)]) + name


def seeds():
    return {
        "newer": field_list(field(323, bundle(b"General", 3)), field(323, category(b"Talk", 12)),
                            field(323, category(b"quiet", 0)), field(320, b"\x01ignored")),
        "sizes": field_list(field(323, bundle(b"")), field(323, category(b"")[:28]), field(323, category(b"")),
                            field(323, bundle(b"b" * 255) + b"\0" * 40), field(323, bundle(b"x")[:4]),
                            field(323, be16(7) + be16(1) + b"\x03odd"), field(323, bundle(b"abc")[:6])),
        "older": field_list(field(320, b"\x01Bundle"), field(320, b"\x0aCategory"), field(320, b"\xffOther"),
                            field(320, b"\x07" + b"n" * 299), field(323, bundle(b"ignored"))),
        "cut": field_list(field(320, b"\x01first"), field(320, b"\x0a"), field(320, b"\x01"), field(320, b"\x01after")),
        "older-newer-types": field_list(field(320, b"\x02two"), field(320, b"\x03three"), field(323, bundle(b"x"))),
        "empty": field_list(),
    }
