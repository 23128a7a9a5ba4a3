#!/usr/bin/env python3
"""Checks the rendered pictures: check.py [CHARACTER_DIR]

For every surface PNG: all the same size near 200x280, 24-bit RGB with no
alpha and no palette, the top-left pixel is the background, the background
colour appears only in the region connected to the border (no holes in the
figure), no figure pixel is close to the background colour (no blended
fringe), and every face has the same silhouette. For list.gif: a GIF of
16..32 pixels a side.
"""

import os
import sys
from collections import deque

from PIL import Image

# Distances are sums of channel differences from the background colour.
NEAR = 200       # no figure pixel may be this close to the background
EDGE_NEAR = 280  # nor a pixel next to the background: the outline is her dark line colour, about 310
                 # away from green, so a blend with even a tenth of background would come closer


def outside_region(img, bg):
    """Pixels of colour bg reachable from the border through bg pixels."""
    w, h = img.size
    px = img.load()
    seen = bytearray(w * h)
    q = deque()
    for x in range(w):
        for y in (0, h - 1):
            if px[x, y] == bg and not seen[y * w + x]:
                seen[y * w + x] = 1
                q.append((x, y))
    for y in range(h):
        for x in (0, w - 1):
            if px[x, y] == bg and not seen[y * w + x]:
                seen[y * w + x] = 1
                q.append((x, y))
    while q:
        x, y = q.popleft()
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if 0 <= nx < w and 0 <= ny < h and not seen[ny * w + nx] and px[nx, ny] == bg:
                seen[ny * w + nx] = 1
                q.append((nx, ny))
    return seen


def check_surface(path, problems):
    img = Image.open(path)
    img.load()
    name = os.path.basename(path)
    if img.format != "PNG":
        problems.append("%s: not a PNG" % name)
    if img.mode != "RGB":
        problems.append("%s: mode %s, want RGB (24-bit, no alpha, no palette)" % (name, img.mode))
        img = img.convert("RGB")
    if "transparency" in img.info:
        problems.append("%s: has a transparent colour" % name)
    w, h = img.size
    if not (180 <= w <= 220 and 260 <= h <= 300):
        problems.append("%s: size %dx%d, want about 200x280" % (name, w, h))
    px = img.load()
    bg = px[0, 0]
    seen = outside_region(img, bg)
    holes = 0
    near = 0
    fringe = 0
    for y in range(h):
        for x in range(w):
            c = px[x, y]
            if c == bg:
                if not seen[y * w + x]:
                    holes += 1
                continue
            dist = sum(abs(a - b) for a, b in zip(c, bg))
            if dist < NEAR:
                near += 1
            elif dist < EDGE_NEAR and any(0 <= nx < w and 0 <= ny < h and seen[ny * w + nx]
                                          for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1))):
                fringe += 1
    if holes:
        problems.append("%s: %d background pixels inside the figure" % (name, holes))
    if near:
        problems.append("%s: %d figure pixels close to the background colour" % (name, near))
    if fringe:
        problems.append("%s: %d outline pixels look blended with the background" % (name, fringe))
    # the figure must not touch the top-left corner
    for x in range(4):
        for y in range(4):
            if px[x, y] != bg:
                problems.append("%s: the figure reaches the top-left corner" % name)
                break
    figure = sum(1 for i in range(w * h) if not seen[i])
    mask = bytes(0 if seen[i] else 1 for i in range(w * h))
    return img.size, bg, mask, figure


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    surf = os.path.join(root, "surface")
    problems = []
    names = sorted(os.listdir(surf))
    want = ["surface%04d.png" % n for n in range(10)]
    if names != want:
        problems.append("surface/ holds %s, want exactly %s" % (names, want))
    results = {}
    for n in want:
        p = os.path.join(surf, n)
        if os.path.exists(p):
            results[n] = check_surface(p, problems)
    sizes = {r[0] for r in results.values()}
    if len(sizes) > 1:
        problems.append("the pictures differ in size: %s" % sorted(sizes))
    bgs = {r[1] for r in results.values()}
    if len(bgs) > 1:
        problems.append("the pictures differ in background colour: %s" % sorted(bgs))
    if len(sizes) == 1 and results:
        first = results[want[0]][2]
        for n, r in results.items():
            diff = sum(1 for a, b in zip(first, r[2]) if a != b)
            if diff:
                problems.append("%s: silhouette differs from surface0000 in %d pixels" % (n, diff))
    gif = os.path.join(root, "list.gif")
    if not os.path.exists(gif):
        problems.append("list.gif is missing")
    else:
        icon = Image.open(gif)
        if icon.format != "GIF":
            problems.append("list.gif is not a GIF")
        if not (16 <= icon.size[0] <= 32 and 16 <= icon.size[1] <= 32):
            problems.append("list.gif is %dx%d, want 16..32 a side" % icon.size)
    for p in problems:
        print("FAIL", p)
    if not problems:
        (w, h), bg = sizes.pop(), bgs.pop()
        print("ok: 10 faces %dx%d RGB, background #%02X%02X%02X, one silhouette of %d pixels, "
              "no holes, no fringe; list.gif %dx%d"
              % (w, h, bg[0], bg[1], bg[2], results[want[0]][3], icon.size[0], icon.size[1]))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
