"""Field lists of the transactions the server starts, as the dispatch hands them to the handlers: 102 the flat
board's message, 104 messages, 109 the agreement, 111 the goodbye, 113 a chat invitation, 119 a chat subject, 122
the server banner, 211 a queue place, 301 and 302 users, 354 privileges; and a reply's error text (100)."""
from wire import be16, be32, field, field_list


def seeds():
    return {
        "102-news": field_list(field(101, b"A new post\r" * 30)),
        "104-private": field_list(field(103, be16(7)), field(102, b"guest"), field(113, be16(2)),
                                  field(101, b"hello"), field(214, b"quoted")),
        "104-server": field_list(field(109, be16(1)), field(101, b"x" * 300)),
        "109-agreement": field_list(field(101, b"Be kind."), field(154, be16(0)), field(152, be16(5)),
                                    field(151, b"BM" + bytes(60)), field(153, b"http://example.com/")),
        "111-goodbye": field_list(field(101, b"Bye now")),
        "113-invite": field_list(field(114, be32(0x01020304)), field(103, be16(3)), field(102, b"n" * 80)),
        "119-subject": field_list(field(114, be32(9)), field(115, b"Today's topic")),
        "122-banner": field_list(field(152, b"URL "), field(153, b"http://example.com/b.html")),
        "211-queue": field_list(field(107, be32(0xABCDEF)), field(116, be16(4))),
        "301-user": field_list(field(103, be16(12)), field(104, be16(0xFFFE)), field(112, be16(3)),
                               field(102, b"m" * 200)),
        "302-left": field_list(field(103, be16(12))),
        "354-access": field_list(field(110, bytes([0xFF, 0x7F, 0, 0, 0x80, 0, 0, 1, 9, 9]))),
        "354-short": field_list(field(110, b"\xF0")),
        "error": field_list(field(100, b"You are not allowed to do that.")),
        "empty": field_list(),
    }
