"""Replies of the information request (206): the field list a server sends, from the request's table."""
from wire import be16, be32, field, field_list


def stamp(year, msecs, seconds):
    return be16(year) + be16(msecs) + be32(seconds)


def seeds():
    return {
        "file": field_list(field(201, b"report.txt"), field(205, b"Text File"), field(206, b"ttxt"),
                           field(207, be32(3000000000)), field(208, stamp(2023, 0, 86400 * 32)),
                           field(209, stamp(2024, 500, 86400 * 200)), field(210, b"notes"), field(213, b"TEXT")),
        "folder": field_list(field(201, b"Uploads"), field(205, b"Folder"), field(207, be16(12)), field(213, b"fldr")),
        "sizes": field_list(field(207, b"\x07"), field(207, b"\x00\x00\x01"), field(208, stamp(1, 2, 3)[:7])),
        "odd": field_list(field(207, b"\x00\x00\x00\x01\x02"), field(209, stamp(1, 2, 3) + b"\x00"),
                          field(213, b"fld")),
        "long": field_list(field(201, b"n" * 300), field(205, b"t" * 40), field(206, b"c" * 20),
                           field(210, b"m" * 1000)),
        "empty": field_list(),
    }
