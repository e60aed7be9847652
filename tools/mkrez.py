#!/usr/bin/env python3
"""Builds the resource data file ("KLRZ") from a manifest: mkrez.py MANIFEST OUTPUT."""
import struct
import sys
import wave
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


KINDS = {"raw": lambda source: source.read_bytes(), "iva1": iva1, "soun": soun}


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
