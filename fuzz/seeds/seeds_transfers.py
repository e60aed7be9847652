"""The transfer connection's client sides, after the target's choice bytes: mode (0 folder download, 1 folder
upload, 2 stream end, 3 preview), four chunk sizes, a layout of local files (length, then pairs: name choice,
size), an item count, then the server's bytes."""
from wire import be16, be32


def choices(mode, layout=b"", items=0, chunks=(0, 6, 0x80, 0x30)):
    return bytes([mode]) + bytes(chunks) + bytes([len(layout)]) + layout + be16(items)


def path(*levels):
    return be16(len(levels)) + b"".join(be16(0) + bytes([len(l)]) + l for l in levels)


def item(is_folder, *levels):
    header = be16(1 if is_folder else 0) + path(*levels)
    return be16(len(header)) + header


def fork(kind, data):
    return kind + be32(0) + be32(0) + be32(len(data)) + data


def stream(name, data):
    info = b"MWIN" + b"BINA" + b"dosa" + bytes(58) + be16(len(name)) + name + be16(0)
    return b"FILP" + be16(1) + bytes(16) + be16(2) + fork(b"INFO", info) + fork(b"DATA", data)


def sized(s):
    return be32(len(s)) + s


def seeds():
    data = bytes((i * 11) & 0xFF for i in range(120))
    download = item(True, b"Sub") + item(False, b"Sub", b"a.txt") + sized(stream(b"a.txt", data)) + \
        item(False, b"b") + sized(stream(b"b", data[:3]))
    hostile = item(False, b"..") + item(False, b"a", b"", b"b") + be16(1) + b"\x00" + be16(0) + \
        item(False, b"C:") + sized(stream(b"C:", b"x")) + item(True, b"CON")
    resumed = item(False, b"a") + sized(stream(b"a", data[40:]))
    upload_layout = bytes([0, 50, 1, 7, 0x41, 3])
    upload = be16(3) + be16(1) + be16(3) + be16(3) + be16(3) + be16(2) + be16(58) + b"RFLT" + be16(1) + bytes(34) + \
        be16(2) + b"DATA" + be32(4) + bytes(8) + be16(3) + be16(3)
    return {
        "download": choices(0, items=3) + download,
        "download-resume": choices(0, layout=bytes([8, 40]), items=1) + resumed,
        "download-hostile": choices(0, items=6) + hostile,
        "upload": choices(1, layout=upload_layout) + upload,
        "upload-close": choices(1, layout=bytes([2, 10])) + be16(3) + be16(1),
        "stream": choices(2) + stream(b"s", data) + b"trailing",
        "preview": choices(3, items=40) + data * 700,
    }
