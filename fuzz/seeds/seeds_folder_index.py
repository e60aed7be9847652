"""Folder trees and path data: a node count, per node a head byte (parent choice << 4, folder bit 8, name length) and
its name, then a window path (length byte and bytes) and the path asked for, in the protocol's path encoding."""
from wire import be16


def path(*levels):
    return be16(len(levels)) + b"".join(be16(0) + bytes([len(n)]) + n for n in levels)


def node(parent, folder, name):
    return bytes([parent << 4 | (8 if folder else 0) | len(name)]) + name


def tree(*nodes):
    return bytes([len(nodes)]) + b"".join(nodes)


def seeds():
    t = tree(node(0, True, b"Docs"), node(1, True, b"Old"), node(2, False, b"a.txt"), node(0, True, b"Music"))
    win = path(b"Pub")
    return {
        "root": t + bytes([0]) + path(b"Docs", b"Old"),
        "window": t + bytes([len(win)]) + win + path(b"Pub", b"Docs", b"Old"),
        "outside": t + bytes([len(win)]) + win + path(b"Other", b"Docs"),
        "file": t + bytes([0]) + path(b"Docs", b"Old", b"a.txt"),
        "cut": t + bytes([0]) + path(b"Docs", b"Old")[:-2],
        "count": t + bytes([0]) + be16(9) + path(b"Docs")[2:],
        "empty level": t + bytes([0]) + path(b"Docs", b""),
    }
