#!/usr/bin/env python3
"""Draws a terminal capture as an SVG picture of the terminal.

Usage: screen_svg.py CAPTURE OUT.svg TITLE

CAPTURE is the text of the terminal's rows, one a line (tmux capture-pane -p), after a first
line "COLUMNS ROWS CURSOR_COLUMN CURSOR_ROW CURSOR_SHOWN" (cursor from 0, as tmux gives it).
Each character stands at its own cell, so the picture keeps the grid whatever the font's
widths; the program sends no colours, so it is drawn in one pair, a dark terminal's.
"""
import sys
from xml.sax.saxutils import escape

CELL_WIDTH = 10
CELL_HEIGHT = 20
FONT_SIZE = 17  # a box-drawing glyph then spans its whole cell, so frames join
PAD = 12
BACKGROUND = "#1d1f21"
FOREGROUND = "#d0d0d0"


def draw(capture, title):
    header, *rows = capture.split("\n")
    columns, row_count, cursor_x, cursor_y, cursor_shown = (int(v) for v in header.split())
    rows = (rows + [""] * row_count)[:row_count]
    # Trailing empty rows carry nothing; the cursor's row is kept.
    last = max([i for i, row in enumerate(rows) if row.strip()] + [cursor_y if cursor_shown else 0])
    rows = rows[: last + 1]
    width = 2 * PAD + columns * CELL_WIDTH
    height = 2 * PAD + len(rows) * CELL_HEIGHT
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" role="img" aria-label="{escape(title)}">',
        f"<title>{escape(title)}</title>",
        f'<rect width="{width}" height="{height}" rx="6" fill="{BACKGROUND}"/>',
        f'<g font-family="DejaVu Sans Mono, Menlo, Consolas, monospace" font-size="{FONT_SIZE}" '
        f'fill="{FOREGROUND}" xml:space="preserve">',
    ]
    for y, row in enumerate(rows):
        row = row.rstrip()
        if not row:
            continue
        baseline = PAD + y * CELL_HEIGHT + 15
        # One position for each character: blanks too, since x lists count characters.
        xs = " ".join(str(PAD + x * CELL_WIDTH) for x in range(len(row)))
        out.append(f'<text x="{xs}" y="{baseline}">{escape(row)}</text>')
    out.append("</g>")
    if cursor_shown:
        # The prompt's cursor is an underline while typing overwrites, as at every start.
        out.append(
            f'<rect x="{PAD + cursor_x * CELL_WIDTH}" y="{PAD + cursor_y * CELL_HEIGHT + 16}" '
            f'width="{CELL_WIDTH}" height="2" fill="{FOREGROUND}"/>'
        )
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    capture_path, out_path, title = sys.argv[1:4]
    with open(capture_path, encoding="utf-8") as f:
        capture = f.read()
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(draw(capture, title))


if __name__ == "__main__":
    main()
