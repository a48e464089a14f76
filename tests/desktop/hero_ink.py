#!/usr/bin/env python3
"""Reads a binary PPM crop of Today's hero on standard input and prints "ARABIC_BOTTOM ENGLISH_TOP":
the lowest row of the Bismillah's gold ink down to the end of the English line, and the first row
of the English line's grey-green ink. Argument: the theme, "dark" or "light"."""
import sys

theme = sys.argv[1]
data = sys.stdin.buffer.read()
head, rest = data.split(b"\n", 1)
dims, rest = rest.split(b"\n", 1)
_, px = rest.split(b"\n", 1)
w, h = map(int, dims.split())
gold, grey = [], []
for y in range(h):
    g_n = e_n = 0
    for x in range(w):
        r, g, b = px[3 * (y * w + x):3 * (y * w + x) + 3]
        if r - b >= 55:
            g_n += 1
        elif g - r >= 8 and (g >= 100 if theme == "dark" else g <= 160):
            e_n += 1
    gold.append(g_n)
    grey.append(e_n)
# The English line: the first band of rows with its ink; the Arabic: gold ink down to the band's end.
top = next((y for y in range(h) if grey[y] >= 12), -1)
end = top
while 0 <= end < h - 1 and grey[end + 1] >= 12:
    end += 1
bottom = max((y for y in range(end + 1) if gold[y]), default=-1)
print(bottom, top)
