#!/usr/bin/env python3
"""Builds the resource data file ("KLRZ") from a manifest: mkrez.py MANIFEST OUTPUT."""
import struct
import sys
import wave
import zlib
from pathlib import Path


def iva1(source):
    """An id-indexed blob from lines 'id<TAB>text' (text bytes in the file's own encoding, no terminator)."""
    items = {}
    for number, line in enumerate(source.read_bytes().split(b"\n"), 1):
        line = line.rstrip(b"\r")
        if not line.strip() or line.startswith(b"#"):
            continue
        key, sep, text = line.partition(b"\t")
        if not sep or not key.isdigit() or not text:
            raise SystemExit(f"{source}:{number}: expected id<TAB>text")
        item_id = int(key)
        if not 0 < item_id < 2**32 or item_id in items:
            raise SystemExit(f"{source}:{number}: bad or repeated id {item_id}")
        items[item_id] = text
    if not items:
        raise SystemExit(f"{source}: no items")
    ids = sorted(items)
    table, data = b"", b""
    for item_id in ids:
        table += struct.pack(">II", item_id, len(data))
        data += items[item_id]
    table += struct.pack(">II", 0, len(data))
    return b"IVA1" + bytes(8) + struct.pack(">I", len(ids)) + table + data


def soun(source):
    """A sound: the 32-byte header, then the PCM samples unchanged."""
    with wave.open(str(source), "rb") as w:
        channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        samples = w.readframes(frames)
    if width not in (1, 2) or len(samples) != channels * width * frames:
        raise SystemExit(f"{source}: expected 8-bit or 16-bit PCM")
    header = b"KLSN" + struct.pack(">HBBII", 1, channels, width, rate, frames) + bytes(8)
    return header + struct.pack(">II", 0, len(samples)) + samples


def source_lines(source):
    """The lines of a UTF-8 text source with their numbers, without line ends, blank lines and # comment lines."""
    for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
        if line.strip() and not line.lstrip().startswith("#"):
            yield number, line.rstrip()


def hex_bytes(source):
    """Bytes written as hexadecimal pairs; blanks and line ends are ignored. For hand-made (also damaged) items."""
    data = b""
    for number, line in source_lines(source):
        digits = "".join(line.split("#", 1)[0].split())
        try:
            data += bytes.fromhex(digits)
        except ValueError:
            raise SystemExit(f"{source}:{number}: expected pairs of hexadecimal digits") from None
    return data


def mac_roman(text, where):
    try:
        return text.encode("mac_roman")
    except UnicodeEncodeError:
        raise SystemExit(f"{where}: text not in Mac Roman") from None


MSGB_NUMBERS = ("icon", "picture", "sound", "textStyle", "buttonStyle", "script")
MSGB_STRINGS = ("title", "message", "button1", "button2", "button3")
MAX_PSTRING = 255


def check_message_format(text, where):
    """Messages are filled by the framework's printf: only %#s (a length-prefixed argument) and %% may appear."""
    rest = text
    while "%" in rest:
        rest = rest[rest.index("%"):]
        if rest.startswith("%%"):
            rest = rest[2:]
        elif rest.startswith("%#s"):
            rest = rest[3:]
        else:
            raise SystemExit(f"{where}: a message may hold only the conversions %#s and %% (write a percent sign as %%)")


def msgb(source):
    """A message box item from 'key: value' lines: six big-endian i16, then five length-prefixed Mac Roman strings."""
    values = {}
    for number, line in source_lines(source):
        where = f"{source}:{number}"
        key, sep, value = line.partition(":")
        key, value = key.strip(), value.strip()
        if not sep or key not in MSGB_NUMBERS + MSGB_STRINGS:
            raise SystemExit(f"{where}: expected one of {', '.join(MSGB_NUMBERS + MSGB_STRINGS)}, a colon and a value")
        if key in values:
            raise SystemExit(f"{where}: {key} given twice")
        if key in MSGB_NUMBERS:
            try:
                values[key] = int(value)
            except ValueError:
                raise SystemExit(f"{where}: {key} must be a number") from None
            if not -32768 <= values[key] <= 32767:
                raise SystemExit(f"{where}: {key} must lie in -32768..32767")
            continue
        if key == "message":
            check_message_format(value, where)
        raw = mac_roman(value, where)
        if len(raw) > MAX_PSTRING:
            raise SystemExit(f"{where}: {key} is {len(raw)} bytes, over {MAX_PSTRING}")
        values[key] = raw
    data = struct.pack(">6h", *(values.get(key, 0) for key in MSGB_NUMBERS))
    for key in MSGB_STRINGS:
        text = values.get(key, b"")
        data += bytes([len(text)]) + text
    return data


PIXM_HEADER = 16
PIXM_LAYER = 48
PIXM_MAX_COLORS = 256
PIXM_MAX_SIDE = 1024
PIXM_MAX_LAYERS = 64


def pixm_source(source):
    """The palette (character, 0xRRGGBB, transparent or not) and the layers (lists of rows) of a pixel map source."""
    palette, layers = {}, []
    for number, line in source_lines(source):
        where = f"{source}:{number}"
        fields = line.split()
        if fields[0] == "colour":
            if len(fields) not in (3, 4) or len(fields[1]) != 1 or len(fields[2]) != 6 or \
                    (len(fields) == 4 and fields[3] != "transparent"):
                raise SystemExit(f"{where}: expected colour CHARACTER RRGGBB [transparent]")
            if fields[1] == "#":
                raise SystemExit(f"{where}: # starts a comment and cannot be a colour's character")
            if layers or fields[1] in palette:
                raise SystemExit(f"{where}: colours come once each, before the first layer")
            try:
                rgb = int(fields[2], 16)
            except ValueError:
                raise SystemExit(f"{where}: expected colour CHARACTER RRGGBB [transparent]") from None
            palette[fields[1]] = (rgb, len(fields) == 4, where)
        elif fields == ["layer"]:
            layers.append([])
        elif layers and len(fields) == 1:
            row = fields[0]
            unknown = set(row) - set(palette)
            if unknown:
                raise SystemExit(f"{where}: characters not in the palette: {''.join(sorted(unknown))}")
            if layers[-1] and len(row) != len(layers[-1][0]):
                raise SystemExit(f"{where}: rows of a layer have one width")
            layers[-1].append(row)
        else:
            raise SystemExit(f"{where}: expected a colour line, 'layer' or a row of pixels after 'layer'")
    return palette, layers


def pixm_palette(source, palette):
    """The colour table bytes, each character's index, and the transparent entry (None when there is none)."""
    if not palette:
        raise SystemExit(f"{source}: no colours")
    if len(palette) > PIXM_MAX_COLORS:
        raise SystemExit(f"{source}: {len(palette)} colours, over {PIXM_MAX_COLORS}")
    clear = [c for c, (_, transparent, _) in palette.items() if transparent]
    if len(clear) > 1:
        raise SystemExit(f"{palette[clear[1]][2]}: only one colour may be transparent")
    table, index = b"", {}
    for char, (rgb, _, _) in palette.items():
        index[char] = len(index)
        table += bytes([rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 0])
    if not clear:
        return table, index, None
    entry = table[4 * index[clear[0]]:4 * index[clear[0]] + 4]
    for char, (rgb, transparent, where) in palette.items():
        # The drawer takes the first entry equal to the transparent colour: an equal opaque colour would vanish.
        if not transparent and table[4 * index[char]:4 * index[char] + 4] == entry:
            raise SystemExit(f"{where}: colour {char} equals the transparent colour")
    return table, index, entry


def check_pixm(source, item):
    """Every layer's colour table and rows lie inside the data area."""
    count = struct.unpack_from(">H", item, 14)[0]
    data_start = PIXM_HEADER + PIXM_LAYER * count
    for n in range(count):
        width, height, row_bytes, _, table_at, rows_at = struct.unpack_from(">6I", item, PIXM_HEADER + PIXM_LAYER * n)
        colors = struct.unpack_from(">H", item, PIXM_HEADER + PIXM_LAYER * n + 34)[0]
        if row_bytes < width or data_start + table_at + 4 * colors > len(item) or \
                data_start + rows_at + row_bytes * height > len(item):
            raise SystemExit(f"{source}: layer {n + 1} does not fit its item")


def pixm(source):
    """A layered pixmap: 8-bit indexed layers, rows padded to 4 bytes, one colour table shared by all layers."""
    palette, layers = pixm_source(source)
    if not layers or not all(layers):
        raise SystemExit(f"{source}: every layer needs rows of pixels, and there must be one layer at least")
    if len(layers) > PIXM_MAX_LAYERS:
        raise SystemExit(f"{source}: {len(layers)} layers, over {PIXM_MAX_LAYERS}")
    table, index, clear = pixm_palette(source, palette)
    records, data = b"", table
    for rows in layers:
        width, height = len(rows[0]), len(rows)
        if width > PIXM_MAX_SIDE or height > PIXM_MAX_SIDE:
            raise SystemExit(f"{source}: layers are at most {PIXM_MAX_SIDE} pixels a side")
        row_bytes = (width + 3) & ~3
        records += struct.pack(">6I", width, height, row_bytes, 0, 0, len(data)) + bytes(4)
        records += (clear or bytes(4)) + struct.pack(">HHI", 0, len(palette), 0)
        records += bytes([8]) + bytes(4) + bytes([1 if clear else 0]) + bytes(2)
        for row in rows:
            data += bytes(index[c] for c in row).ljust(row_bytes, b"\0")
    item = bytes(14) + struct.pack(">H", len(layers)) + records + data
    check_pixm(source, item)
    return item


ARCHIVE_TYPES = {"file": b"file", "folder": b"fldr"}
ARCHIVE_COMPRESSION = {"raw": b"raw ", "zlib": b"zlib"}


def flat_stream(name, data):
    """A file's flattened stream: "FILP" 1, 16 zero bytes, 2 forks; INFO (platform, type, creator, 58 zero bytes,
    the name, no comment) and DATA."""
    info = b"MWIN" + b"BINA" + b"dosa" + bytes(58) + struct.pack(">H", len(name)) + name + struct.pack(">H", 0)
    fork = lambda kind, body: kind + struct.pack(">III", 0, 0, len(body)) + body
    return b"FILP" + struct.pack(">H", 1) + bytes(16) + struct.pack(">H", 2) + fork(b"INFO", info) + fork(b"DATA", data)


def archive_path(levels, where):
    data = struct.pack(">H", len(levels))
    for level in levels:
        raw = mac_roman(level, where)
        if not raw or len(raw) > 255 or level in (".", "..") or any(c in level for c in ':\\'):
            raise SystemExit(f"{where}: bad path level {level!r}")
        data += struct.pack(">HB", 0, len(raw)) + raw
    return data


def carc(source):
    """An update archive from lines 'file raw|zlib PATH SOURCE', 'folder PATH' (levels split by '/', sources
    relative to the manifest) and one 'launch N' (the 1-based item to launch; 0 or none for nothing)."""
    items, launch = [], 0
    for number, line in source_lines(source):
        where = f"{source}:{number}"
        fields = line.split()
        if fields[0] == "launch" and len(fields) == 2 and fields[1].isdigit():
            launch = int(fields[1])
            continue
        if fields[0] == "folder" and len(fields) == 2:
            items.append(b"fldr" + bytes(4) + _item_rest(archive_path(fields[1].split("/"), where), b"raw ", b""))
            continue
        if fields[0] != "file" or len(fields) != 4 or fields[1] not in ARCHIVE_COMPRESSION:
            raise SystemExit(f"{where}: expected 'file raw|zlib PATH SOURCE', 'folder PATH' or 'launch N'")
        levels = fields[2].split("/")
        path = archive_path(levels, where)
        stream = flat_stream(mac_roman(levels[-1], where), (source.parent / fields[3]).read_bytes())
        compression = ARCHIVE_COMPRESSION[fields[1]]
        data = zlib.compress(stream, 9) if compression == b"zlib" else stream
        items.append(b"file" + bytes(4) + _item_rest(path, compression, data, len(stream)))
    if not items or len(items) > 65535 or not 0 <= launch <= len(items):
        raise SystemExit(f"{source}: expected 1 to 65535 items and a launch number among them")
    body = b"".join(items)
    total = 98 + len(body)
    name = source.stem.encode("mac_roman")[:63]
    header = (b"carc" + struct.pack(">II", 1, total) + bytes(16) + (bytes([len(name)]) + name).ljust(64, b"\0") +
              struct.pack(">HHH", len(items), launch, 0))
    return header + body


def _item_rest(path, compression, data, decompressed=None):
    size = len(data) if decompressed is None else decompressed
    return struct.pack(">H", len(path)) + path + struct.pack(">H", 0) + compression + struct.pack(">II", size, len(data)) + data


KINDS = {"raw": lambda source: source.read_bytes(), "iva1": iva1, "soun": soun, "msgb": msgb, "pixm": pixm,
         "hex": hex_bytes, "carc": carc}


def code(text, where):
    raw = text.encode("mac_roman")
    if len(raw) != 4:
        raise SystemExit(f"{where}: type must be four characters")
    return struct.unpack(">I", raw)[0]


def read_manifest(manifest):
    items = {}
    for number, line in enumerate(manifest.read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].rstrip()
        if not line:
            continue
        where = f"{manifest}:{number}"
        fields = line.split(None, 3)
        if len(fields) != 4 or fields[2] not in KINDS or not fields[1].isdigit():
            raise SystemExit(f"{where}: expected TYPE ID KIND SOURCE")
        key = (code(fields[0].ljust(4) if len(fields[0]) < 4 else fields[0], where), int(fields[1]))
        if not 0 < key[1] < 2**32 or key in items:
            raise SystemExit(f"{where}: bad or repeated id")
        items[key] = KINDS[fields[2]](manifest.parent / fields[3])
    return items


def build(items):
    data, entries = b"", {}
    for (rez_type, rez_id), blob in sorted(items.items()):
        offset = 32 + len(data)
        entries.setdefault(rez_type, []).append(struct.pack(">IIII", rez_id, 0, len(blob), offset if blob else 0))
        data += blob
    map_offset = 32 + len(data)
    body = b"".join(struct.pack(">II", t, len(e)) + b"".join(e) for t, e in sorted(entries.items()))
    rez_map = struct.pack(">II", map_offset, len(entries)) + body
    header = b"KLRZ" + struct.pack(">H", 1) + bytes(18) + struct.pack(">II", len(rez_map), len(data))
    if map_offset + len(rez_map) >= 2**32:
        raise SystemExit("resource file over 4 GB")
    return header + data + rez_map


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: mkrez.py MANIFEST OUTPUT")
    out = Path(sys.argv[2])
    out.parent.mkdir(parents=True, exist_ok=True)
    temp = out.with_suffix(".tmp")
    temp.write_bytes(build(read_manifest(Path(sys.argv[1]))))
    temp.replace(out)


if __name__ == "__main__":
    main()
