#!/usr/bin/env python3
"""Writes the news icons: bundle and category items, the thread root, and the news windows' button tiles, each as
32 x 32 and 16 x 16 layers, drawn as the file icons are (make-file-icons.py)."""
from icon_drawing import comment, item_lines, tile_lines, write

ITEMS = {
    231: ("news-bundle", "folder", "2f5fa8", ["......", "######", "......", "######", "......", "######"]),
    413: ("news-category", "page", "6a4c93", ["######", "#....#", "######", "#....#", "######", "......"]),
    223: ("news-article", "page", "c0392b", ["..#...", ".###..", "#####.", ".###..", ".#.#..", "......"]),
}
BUTTONS = {
    218: ("news-open-parent-small", "4b5563", ["...#....", "..###...", ".#####..", "#######.", "...#....", "...#....", "...#....", "........"]),
    220: ("news-reply", "2f5fa8", ["..#.....", ".##.....", "#######.", ".##....#", "..#....#", "......#.", ".....#..", "........"]),
    221: ("news-open-parent", "4b5563", ["...#....", "..###...", ".#####..", "#######.", "..###...", "..###...", "..###...", "........"]),
    222: ("news-send", "3a7d44", ["#.......", "###.....", "#####...", "#######.", "#####...", "###.....", "#.......", "........"]),
    224: ("news-previous", "4b5563", ["........", "...#....", "..###...", ".#####..", "#######.", "........", "........", "........"]),
    225: ("news-next", "4b5563", ["........", "........", "#######.", ".#####..", "..###...", "...#....", "........", "........"]),
}

for icon, (name, shape, colour, glyph) in ITEMS.items():
    write(icon, name, item_lines(comment(icon, name, "make-news-icons.py"), shape, colour, glyph, "9ec5f2", "cfe2f9"))

for icon, (name, colour, rows) in BUTTONS.items():
    write(icon, name, tile_lines(comment(icon, name, "make-news-icons.py"), colour, rows))
