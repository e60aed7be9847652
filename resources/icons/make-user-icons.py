#!/usr/bin/env python3
"""Writes the 28 user icons of the options window's picker: a tinted tile with one of seven 8 x 8 glyphs, as
32 x 32 and 16 x 16 layers. Prints their manifest lines."""
import colorsys

from icon_drawing import tile_lines, write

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


for n, icon in enumerate(IDS):
    write(icon, f"user-{icon}", tile_lines(f"# ICON {icon}: user icon {n + 1} of the picker, made by make-user-icons.py.",
                                           tile(n), GLYPHS[n % len(GLYPHS)]))
