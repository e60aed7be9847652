#!/usr/bin/env python3
"""Writes about.txt, the about box's picture (PIXM 130): a night-blue field with a ring and a wing-like sweep."""
import math
from pathlib import Path

W, H = 216, 333
colours = {"n": "10204a", "d": "1a3270", "r": "e8eefc", "w": "8fb0ff", "s": "c8d6ff"}


def pixel(x, y):
    cx, cy = W / 2, 140
    d = math.hypot(x - cx, y - cy)
    if 52 <= d <= 60:
        return "r"
    # A sweep through the ring, from lower left to upper right.
    t = (x - cx) / 70.0
    if abs(t) <= 1 and abs((y - cy) + 38 * math.sin(t * 1.6)) <= 6 - 4 * abs(t):
        return "s"
    if d < 52:
        return "d"
    if y > 250 and (y // 6) % 2 == 0 and abs(x - cx) < (y - 250) * 1.2:
        return "w"
    return "n"


lines = ["# PIXM 130: the about box's picture, made by make-about.py."]
lines += [f"colour {c} {rgb}" for c, rgb in colours.items()]
lines.append("layer")
lines += ["".join(pixel(x, y) for x in range(W)) for y in range(H)]
Path(__file__).with_name("about.txt").write_text("\n".join(lines) + "\n")
