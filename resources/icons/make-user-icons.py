#!/usr/bin/env python3
"""Writes the 28 user icons of the options window's picker: a tinted tile with one of seven 8 x 8 glyphs, as
32 x 32 and 16 x 16 layers. Prints their manifest lines."""
import colorsys
from pathlib import Path

GLYPHS = [
    ["..####..", ".#....#.", "#.#..#.#", "#......#", "#.#..#.#", "#..##..#", ".#....#.", "..####.."],  # face
    ["...##...", "..####..", "...##...", "........", "..####..", ".######.", ".######.", "........"],  # person
    ["...#....", "...#....", "..###...", "#######.", ".#####..", "..###...", ".##.##..", ".#...#.."],  # star
    ["........", ".##.##..", "#######.", "#######.", ".#####..", "..###...", "...#....", "........"],  # heart
    ["...#....", "..###...", ".#####..", "#######.", ".#####..", "..###...", "...#....", "........"],  # diamond
    ["........", "..###...", ".#...#..", "#.....#.", "#.....#.", ".#...#..", "..###...", "........"],  # ring
    ["#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#"],  # check
]
# The default user icon first, then a run of 27.
IDS = [414] + list(range(128, 155))


def tile(n):
    r, g, b = colorsys.hsv_to_rgb((n * 0.137) % 1.0, 0.55, 0.75)
    return "%02x%02x%02x" % (int(r * 255), int(g * 255), int(b * 255))


def layer(rows, scale, size):
    inset = (size - 8 * scale) // 2
    out = []
    for y in range(size):
        line = ""
        for x in range(size):
            gy, gx = (y - inset) // scale, (x - inset) // scale
            inside = 0 <= y - inset and 0 <= x - inset and gy < 8 and gx < 8
            if x in (0, size - 1) or y in (0, size - 1):
                line += "k"
            elif inside and rows[gy][gx] == "#":
                line += "W"
            else:
                line += "t"
        out.append(line)
    return out


here = Path(__file__).parent
for n, icon in enumerate(IDS):
    rows = GLYPHS[n % len(GLYPHS)]
    lines = [f"# ICON {icon}: user icon {n + 1} of the picker, made by make-user-icons.py.",
             f"colour t {tile(n)}", "colour k 1f1f1f", "colour W ffffff", "layer"]
    lines += layer(rows, 3, 32)
    lines.append("layer")
    lines += layer(rows, 1, 16)
    (here / f"user-{icon}.txt").write_text("\n".join(lines) + "\n")
    print(f"ICON  {icon:<4} pixm  icons/user-{icon}.txt")
