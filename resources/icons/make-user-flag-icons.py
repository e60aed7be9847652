#!/usr/bin/env python3
"""Writes the user list's flag icons, a glyph on a transparent 16 x 16 (and 32 x 32) square: the user can be
disconnected (192), refuses private messages (226), refuses private chat (227). Prints their manifest lines."""
from pathlib import Path

GLYPHS = {
    # id: (file name, ink colour, 8 x 8 glyph rows)
    192: ("user-disconnect", "c81e1e", ["..####..", ".#....#.", "#..##..#", "#.####.#", "#.####.#", "#..##..#", ".#....#.", "..####.."]),
    226: ("user-refuses-messages", "8a4b0f", ["#......#", ".#....#.", "########", "##.##.##", "#.#..#.#", "#......#", "########", "#......#"]),
    227: ("user-refuses-chat", "8a4b0f", ["#.....##", ".#######", "#.#...##", "#..#..##", "#...#.##", "####.###", "...##..#", "...#...."]),
}


def layer(rows, scale, size):
    inset = (size - 8 * scale) // 2
    out = []
    for y in range(size):
        line = ""
        for x in range(size):
            gy, gx = (y - inset) // scale, (x - inset) // scale
            inside = 0 <= y - inset and 0 <= x - inset and gy < 8 and gx < 8
            line += "i" if inside and rows[gy][gx] == "#" else "."
        out.append(line)
    return out


here = Path(__file__).parent
for icon, (name, ink, rows) in GLYPHS.items():
    lines = [f"# ICON {icon}: {name.replace('-', ' ')}, made by make-user-flag-icons.py.",
             f"colour i {ink}", "colour . ffffff transparent", "layer"]
    lines += layer(rows, 4, 32)
    lines.append("layer")
    lines += layer(rows, 2, 16)
    (here / f"{name}.txt").write_text("\n".join(lines) + "\n")
    print(f"ICON  {icon:<4} pixm  icons/{name}.txt")
