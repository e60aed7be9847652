"""Article listings (field 321 of transaction 371), after the target's read list: a count byte and u16 ids."""
from wire import be16, be32


def text(data):
    return bytes([len(data)]) + data


def article(aid, parent, title, poster=b"ann", flavors=((b"text/plain", 100),)):
    out = be32(aid) + be16(2024) + be16(0) + be32(86400) + be32(parent) + be32(0) + be16(len(flavors))
    out += text(title) + text(poster)
    for kind, size in flavors:
        out += text(kind) + be16(size)
    return out


def listing(articles, count=None, name=b"Talk", description=b""):
    count = len(articles) if count is None else count
    return be32(0) + be32(count) + text(name) + text(description) + b"".join(articles)


def marks(*ids):
    return bytes([len(ids)]) + b"".join(be16(i) for i in ids)


def seeds():
    threads = [article(1, 0, b"Root"), article(2, 1, b"Reply"), article(3, 2, b"Deeper"), article(4, 0, b"Other", flavors=())]
    return {
        "threads": marks(1, 3, 9) + listing(threads),
        "later-parent": marks() + listing([article(2, 1, b"Reply first"), article(1, 0, b"Parent after")]),
        "flavors": marks(5) + listing([article(5, 0, b"T" * 40, flavors=((b"text/plain", 1024), (b"image/gif", 1)))]),
        "count": marks() + listing([article(1, 0, b"a"), article(2, 0, b"b"), article(3, 0, b"c")], count=2),
        "huge-count": marks() + listing([article(1, 0, b"a")], count=20000),
        "cut": marks(1) + listing([article(1, 0, b"a"), article(2, 1, b"b")])[:-3],
        "short": marks() + be32(0) + be32(1) + b"\x09Tal",
        # Id 9 twice: a thread root listed first, then a reply inside the first thread, which comes before it in
        # the tree; the reply to 9 hangs below that one.
        "repeated-id": marks() + listing([article(1, 0, b"One"), article(2, 0, b"Two"), article(9, 0, b"Nine"),
                                          article(9, 1, b"Nine again"), article(10, 9, b"To nine")]),
    }
