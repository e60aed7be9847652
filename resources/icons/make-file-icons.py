#!/usr/bin/env python3
"""Writes the file icons: a page or a folder with a small coloured glyph for each kind of item and for the preview
window, and the file windows' button tiles, each as 32 x 32 and 16 x 16 layers."""
from icon_drawing import comment, item_lines, tile_lines, write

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

# The preview window's caption: a page with an eye.
WINDOWS = {
    417: ("preview-window", "page", "2f5fa8", ["......", ".####.", "#.##.#", "#.##.#", ".####.", "......"]),
}

for icon, (name, shape, colour, glyph) in {**ITEMS, **WINDOWS}.items():
    write(icon, name, item_lines(comment(icon, name, "make-file-icons.py"), shape, colour, glyph, "f2c94c", "fbe3a0"))

for icon, (name, colour, rows) in BUTTONS.items():
    write(icon, name, tile_lines(comment(icon, name, "make-file-icons.py"), colour, rows))
