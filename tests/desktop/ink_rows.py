#!/usr/bin/env python3
"""Reads a binary PPM crop on standard input and prints "INK_ROWS RED_PIXELS", counted up to the
limits given as arguments (the scan ends once both are reached): the rows holding ink (a pixel at
least 60 levels of grey from the row's first pixel, the card's ground) and the red pixels (the
page's warning text: red well above green and blue)."""
import sys

want_rows, want_red = int(sys.argv[1]), int(sys.argv[2])
data = sys.stdin.buffer.read()
_, rest = data.split(b"\n", 1)
dims, rest = rest.split(b"\n", 1)
_, px = rest.split(b"\n", 1)
w, h = map(int, dims.split())
rows = red = 0
for y in range(h):
    line = px[3 * y * w:3 * (y + 1) * w]
    ground = (line[0] * 3 + line[1] * 6 + line[2]) // 10
    inked = rows >= want_rows
    for x in range(0, 3 * w, 3):
        r, g, b = line[x], line[x + 1], line[x + 2]
        if not inked and abs((r * 3 + g * 6 + b) // 10 - ground) >= 60:
            inked = True
            rows += 1
        if red < want_red and r - g >= 50 and r - b >= 50:
            red += 1
        if inked and red >= want_red:
            break
    if rows >= want_rows and red >= want_red:
        break
print(rows, red)
