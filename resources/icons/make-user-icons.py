#!/usr/bin/env python3
"""Writes the 28 user icons of the options window's picker: a tinted tile with one of seven 8 x 8 glyphs, as
32 x 32 and 16 x 16 layers. Prints their manifest lines."""
import colorsys
import importlib.util
from pathlib import Path

# The tile and layers of the shell's icons.
_spec = importlib.util.spec_from_file_location("shell_icons", Path(__file__).parent / "make-shell-icons.py")
shell_icons = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(shell_icons)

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


here = Path(__file__).parent
for n, icon in enumerate(IDS):
    shell_icons.write_icon(here / f"user-{icon}.txt",
                           f"# ICON {icon}: user icon {n + 1} of the picker, made by make-user-icons.py.", tile(n),
                           GLYPHS[n % len(GLYPHS)])
    print(f"ICON  {icon:<4} pixm  icons/user-{icon}.txt")
