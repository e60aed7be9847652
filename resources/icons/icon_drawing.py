"""What the icon scripts draw with: glyphs scaled onto squares, the coloured tiles of buttons and windows, the page
and folder of item icons, and the icon files with their manifest lines."""
from pathlib import Path

here = Path(__file__).parent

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


def glyph_layer(rows, scale, size, ink="W", paper="t", edge="k"):
    """An 8 x 8 glyph scaled and centred on a square; edge is the colour of its one-pixel frame, or None."""
    inset = (size - 8 * scale) // 2
    out = []
    for y in range(size):
        line = ""
        for x in range(size):
            gy, gx = (y - inset) // scale, (x - inset) // scale
            inside = 0 <= gy < 8 and 0 <= gx < 8 and 0 <= y - inset and 0 <= x - inset
            if edge and (x in (0, size - 1) or y in (0, size - 1)):
                line += edge
            elif inside and gx < len(rows[gy]) and rows[gy][gx] == "#":
                line += ink
            else:
                line += paper
        out.append(line)
    return out


def tile_lines(comment, colour, rows):
    """A button or window icon: white glyph on a framed tile of the colour, 32 x 32 and 16 x 16."""
    lines = [comment, f"colour t {colour}", "colour k 1f1f1f", "colour W ffffff", "layer"]
    lines += glyph_layer(rows, 3, 32)
    lines.append("layer")
    lines += glyph_layer(rows, 1, 16)
    return lines


def small_item(shape, glyph):
    """The 16 x 16 page or folder with the 6 x 6 glyph in colour c."""
    rows = [list(r) for r in (PAGE if shape == "page" else FOLDER)]
    if glyph:
        top, left = 6, 5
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


def item_lines(comment, shape, colour, glyph, folder, folder_top):
    """An item icon: the page or folder (its body and top in the colours given) with its glyph, 32 x 32 and 16 x 16."""
    small = small_item(shape, glyph)
    lines = [comment, "colour . ff00ff transparent", "colour k 404040", "colour W ffffff", f"colour y {folder}",
             f"colour Y {folder_top}", f"colour c {colour}", "layer"]
    lines += doubled(small)
    lines.append("layer")
    lines += small
    return lines


def comment(icon, name, script):
    return f"# ICON {icon}: {name.replace('-', ' ')}, made by {script}."


def write(icon, name, lines):
    """The icon's file beside the scripts, and its line for the manifest."""
    (here / f"{name}.txt").write_text("\n".join(lines) + "\n")
    print(f"ICON  {icon:<4} pixm  icons/{name}.txt")
