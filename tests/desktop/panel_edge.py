#!/usr/bin/env python3
"""Reads a binary PPM crop on standard input and prints the column (from the crop's left) of its
strongest vertical edge: the column whose pixels differ most, summed over all rows, from those of
the column to its left. Across the gap before the right panel that is the panel's left border (the
faint pattern of the ground lies in only a few rows)."""
import sys

data = sys.stdin.buffer.read()
_, rest = data.split(b"\n", 1)
dims, rest = rest.split(b"\n", 1)
_, px = rest.split(b"\n", 1)
w, h = map(int, dims.split())
score = [0] * w
for y in range(h):
    line = px[3 * y * w:3 * (y + 1) * w]
    grey = [(line[i] * 3 + line[i + 1] * 6 + line[i + 2]) // 10 for i in range(0, 3 * w, 3)]
    for x in range(1, w):
        score[x] += abs(grey[x] - grey[x - 1])
print(max(range(1, w), key=lambda x: score[x]))
