#!/usr/bin/env python3
"""Writes the file icons: a page or a folder with a small coloured glyph for each kind of item, and the file
windows' button tiles, each as 32 x 32 and 16 x 16 layers."""
from pathlib import Path

here = Path(__file__).parent

# Kinds of item: id: (file name, shape, glyph colour, 6 x 6 glyph rows).
ITEMS = {
    400: ("file-unknown", "page", "808080", ["......", "......", "......", "......", "......", "......"]),
    401: ("file-folder", "folder", "c89b2a", None),
    402: ("file-partial", "page", "c0392b", ["......", "######", "###...", "###...", "######", "......"]),
    403: ("file-archive", "page", "6a4c93", ["######", "......", "######", "......", "######", "......"]),
    404: ("file-text", "page", "2f5fa8", ["#####.", "......", "######", "......", "####..", "......"]),
    405: ("file-readonly", "page", "4b5563", ["..##..", ".#..#.", ".#..#.", "######", "######", "######"]),
    406: ("file-picture", "page", "3a7d44", ["......", "....#.", "...###", ".#####", "######", "######"]),
    407: ("file-program", "page", "a35a1f", ["..##..", ".####.", "######", "######", ".####.", "..##.."]),
    408: ("file-corvane", "page", "2f5fa8", [".####.", "##....", "#.....", "#.....", "##....", ".####."]),
    409: ("file-segment", "page", "8a6d1f", ["##.##.", "##.##.", "......", "##.##.", "##.##.", "......"]),
    421: ("file-upload-folder", "folder", "c89b2a", ["..##..", ".####.", "######", "..##..", "..##..", "..##.."]),
    422: ("file-alias", "page", "808080", ["......", "...##.", "....##", "######", "....##", "...##."]),
    423: ("file-disk", "page", "4b5563", [".####.", "######", "##..##", "##..##", "######", ".####."]),
    424: ("file-sound", "page", "6a4c93", ["...###", "...#.#", "...#..", "...#..", ".###..", ".###.."]),
    425: ("file-movie", "page", "a33a3a", ["#.##.#", "######", "#....#", "#....#", "######", "#.##.#"]),
    426: ("file-zip", "page", "8a6d1f", ["..#...", "...#..", "..#...", "...#..", "..##..", "..##.."]),
}

# The file windows' buttons: id: (file name, tile colour, 8 x 8 glyph rows), drawn as the shell's tiles are.
BUTTONS = {
    205: ("file-refresh", "3a7d44", ["..####..", ".#....##", "#.....##", "#.......", "#.......", "#......#", ".#....#.", "..####.."]),
    210: ("file-download", "2f5fa8", ["...##...", "...##...", "...##...", "#######.", ".#####..", "..###...", "...#....", "########"]),
    211: ("file-upload", "2f5fa8", ["########", "...#....", "..###...", ".#####..", "#######.", "...##...", "...##...", "...##..."]),
    212: ("file-delete", "a33a3a", ["..####..", "########", ".######.", ".#.##.#.", ".#.##.#.", ".#.##.#.", ".#.##.#.", "..####.."]),
    217: ("file-view", "4b5563", ["........", "..####..", ".#....#.", "#..##..#", "#..##..#", ".#....#.", "..####..", "........"]),
    230: ("file-back", "4b5563", ["...#....", "..##....", ".#######", "########", ".#######", "..##....", "...#....", "........"]),
}

PAGE = [
    "..kkkkkkkkk.....",
    "..kWWWWWWWkk....",
    "..kWWWWWWWkWk...",
    "..kWWWWWWWkkkk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kkkkkkkkkkkk..",
    "................",
]
FOLDER = [
    "................",
    "................",
    ".kkkkk..........",
    "kyyyyyk.........",
    "kyyyyyykkkkkkkk.",
    "kYYYYYYYYYYYYYYk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................",
]


def small_item(shape, glyph):
    rows = [list(r) for r in (PAGE if shape == "page" else FOLDER)]
    if glyph:
        top, left = (6, 5) if shape == "page" else (6, 5)
        for y, line in enumerate(glyph):
            for x, c in enumerate(line):
                if c == "#":
                    rows[top + y][left + x] = "c"
    return ["".join(r) for r in rows]


def doubled(rows):
    out = []
    for r in rows:
        line = "".join(c + c for c in r)
        out += [line, line]
    return out


def tile(rows, scale, size):
    inset = (size - 8 * scale) // 2
    out = []
    for y in range(size):
        line = ""
        for x in range(size):
            edge = x in (0, size - 1) or y in (0, size - 1)
            gy, gx = (y - inset) // scale, (x - inset) // scale
            inside = 0 <= gy < 8 and 0 <= gx < 8 and 0 <= y - inset and 0 <= x - inset
            if edge:
                line += "k"
            elif inside and rows[gy][gx] == "#":
                line += "W"
            else:
                line += "t"
        out.append(line)
    return out


def write(icon, name, lines):
    (here / f"{name}.txt").write_text("\n".join(lines) + "\n")
    print(f"ICON  {icon:<4} pixm  icons/{name}.txt")


for icon, (name, shape, colour, glyph) in ITEMS.items():
    small = small_item(shape, glyph)
    lines = [f"# ICON {icon}: {name.replace('-', ' ')}, made by make-file-icons.py.",
             "colour . ff00ff transparent", "colour k 404040", "colour W ffffff", "colour y f2c94c",
             "colour Y fbe3a0", f"colour c {colour}", "layer"]
    lines += doubled(small)
    lines.append("layer")
    lines += small
    write(icon, name, lines)

for icon, (name, colour, rows) in BUTTONS.items():
    lines = [f"# ICON {icon}: {name.replace('-', ' ')}, made by make-file-icons.py.",
             f"colour t {colour}", "colour k 1f1f1f", "colour W ffffff", "layer"]
    lines += tile(rows, 3, 32)
    lines.append("layer")
    lines += tile(rows, 1, 16)
    write(icon, name, lines)
