"""Agreements (109) and server banners (122) as field lists: 152 the type (an integer for the agreement, also in the
other byte order; four bytes for the banner), 151 the image, 153 its link or page, 154 nothing to agree to."""
import shutil

from seeds_bmp import bmp
from seeds_gif import header, image, pattern
from seeds_jpeg import picture, run
from wire import be16, be32, field, field_list


def agreement(kind, data, *more):
    return field_list(field(101, b"Be kind."), field(152, be16(kind)), field(151, data),
                      field(153, b"http://example.com/"), *more)


def banner(code, data):
    return field_list(field(152, code), field(151, data), field(153, b"http://example.com/go"))


def seeds():
    gif = header(4, 3) + image(4, 3, pattern(12, 4)) + b";"
    picture_bmp = bmp(5, 3, 24)
    out = {
        "agreement-gif": agreement(4, gif),
        "agreement-bmp": agreement(5, picture_bmp, field(154, be16(1))),
        "agreement-swapped-gif": field_list(field(152, b"fFIG"), field(151, gif)),
        "agreement-page": field_list(field(152, be32(1)), field(153, b"http://example.com/agree.html")),
        "banner-gif": banner(b"GIFf", gif),
        "banner-bmp": banner(b"BMP ", picture_bmp),
        "banner-page": field_list(field(152, b"URL "), field(153, b"http://example.com/b.html")),
        "banner-cut-gif": banner(b"GIFf", gif[:20]),
    }
    if shutil.which("cjpeg"):
        jpeg = run(["cjpeg", "-quality", "75"], picture(24, 16, 3))
        out["agreement-jpeg"] = agreement(3, jpeg)
        out["banner-jpeg"] = banner(b"JPEG", jpeg)
    return out
