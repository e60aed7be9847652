#!/usr/bin/env python3
"""Writes the user list's flag icons, a glyph on a transparent 16 x 16 (and 32 x 32) square: the user can be
disconnected (192), refuses private messages (226), refuses private chat (227). Prints their manifest lines."""
from icon_drawing import comment, glyph_layer, write

GLYPHS = {
    # id: (file name, ink colour, 8 x 8 glyph rows)
    192: ("user-disconnect", "c81e1e", ["..####..", ".#....#.", "#..##..#", "#.####.#", "#.####.#", "#..##..#", ".#....#.", "..####.."]),
    226: ("user-refuses-messages", "8a4b0f", ["#......#", ".#....#.", "########", "##.##.##", "#.#..#.#", "#......#", "########", "#......#"]),
    227: ("user-refuses-chat", "8a4b0f", ["#.....##", ".#######", "#.#...##", "#..#..##", "#...#.##", "####.###", "...##..#", "...#...."]),
}


for icon, (name, ink, rows) in GLYPHS.items():
    lines = [comment(icon, name, "make-user-flag-icons.py"), f"colour i {ink}", "colour . ffffff transparent", "layer"]
    lines += glyph_layer(rows, 4, 32, ink="i", paper=".", edge=None)
    lines.append("layer")
    lines += glyph_layer(rows, 2, 16, ink="i", paper=".", edge=None)
    write(icon, name, lines)
