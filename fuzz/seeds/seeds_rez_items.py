"""Message box items and layered pixmaps as the data file holds them, after the target's choice bytes."""
from seeds_rez import icon16, msgb, pixm, pixm_layer
from wire import be16


def draw(layer, mode, align, indexed, width, height, rect):
    return bytes([1, layer, mode]) + be16(align) + bytes([indexed, width, height]) + b"".join(be16(v) for v in rect)


def seeds():
    table = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    direct = pixm([pixm_layer(3, 2, 12, 0, 0, 0, 32)], bytes(range(24)))
    bits = pixm([pixm_layer(9, 3, 4, 0, 8, 2, 1)], table + bytes([0xA5, 0x80, 0, 0] * 3))
    return {
        "msgb": bytes([0]) + msgb((1, 128, 2, 0, 0, 0), [b"Title", b"Message", b"OK", b"No", b"Maybe"]),
        "msgb-cut": bytes([0]) + msgb((0, 0, 0, 0, 0, 0), [b"T", b"Message"])[:-3],
        "icon": draw(0, 0, 0x60, 0, 20, 20, (0, 0, 16, 16)) + icon16(),
        "icon-light": draw(2, 1, 0, 1, 12, 12, (0, 0, 12, 12)) + icon16(),
        "direct": draw(1, 2, 0x60, 0, 8, 8, (0, 0, 8, 8)) + direct,
        "bits": draw(1, 3, 0, 0, 16, 4, (0, 0, 9, 3)) + bits,
    }
