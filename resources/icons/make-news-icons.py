#!/usr/bin/env python3
"""Writes the news icons: bundle and category items, the thread root, and the news windows' button tiles, each as
32 x 32 and 16 x 16 layers, drawn as the file icons are (make-file-icons.py)."""
from pathlib import Path

here = Path(__file__).parent
# The file icons' drawing helpers, without writing their icons again.
source = (here / "make-file-icons.py").read_text().split("\nfor icon, (name, shape")[0]
file_icons = {"__file__": str(here / "make-file-icons.py")}
exec(compile(source, "make-file-icons.py", "exec"), file_icons)
small_item, doubled, tile, write = (file_icons[n] for n in ("small_item", "doubled", "tile", "write"))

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
    small = small_item(shape, glyph)
    lines = [f"# ICON {icon}: {name.replace('-', ' ')}, made by make-news-icons.py.",
             "colour . ff00ff transparent", "colour k 404040", "colour W ffffff", "colour y 9ec5f2",
             "colour Y cfe2f9", f"colour c {colour}", "layer"]
    lines += doubled(small)
    lines.append("layer")
    lines += small
    write(icon, name, lines)

for icon, (name, colour, rows) in BUTTONS.items():
    lines = [f"# ICON {icon}: {name.replace('-', ' ')}, made by make-news-icons.py.",
             f"colour t {colour}", "colour k 1f1f1f", "colour W ffffff", "layer"]
    lines += tile(rows, 3, 32)
    lines.append("layer")
    lines += tile(rows, 1, 16)
    write(icon, name, lines)
