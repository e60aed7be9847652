"""Article replies (transaction 400): flavour, title, poster, date, the four links and the text."""
from wire import be16, be32, field, field_list


def seeds():
    date = be16(2024) + be16(0) + be32(31 * 86400)
    return {
        "text": field_list(field(327, b"text/plain"), field(328, b"Hello"), field(329, b"ann"), field(330, date),
                           field(331, be16(0)), field(332, be16(5)), field(333, b"Some text.\rMore."),
                           field(335, be32(70000)), field(336, b"\x03")),
        "gif": field_list(field(327, b"image/gif"), field(328, b"Picture"), field(333, b"GIF89a")),
        "odd": field_list(field(327, b"text/plai"), field(330, date[:7]), field(331, b"\0\0\1"), field(333, b"x")),
        "long": field_list(field(327, b"text/plain"), field(333, b"x" * 65535)),
        "empty": field_list(),
    }
