#!/usr/bin/env python3
"""Contact sheets for looking at the pictures: sheet.py CHARACTER_DIR OUTDIR

Writes OUTDIR/sheet.png (the ten faces, numbered, and the icon enlarged) and
OUTDIR/desktop.png (surface0000, 0005 and 0007 cut out exactly as the
program cuts them -- every pixel equal to the top-left one removed -- over
a dark and a light desktop colour, at 1x and enlarged 3x).
"""

import os
import sys

from PIL import Image, ImageDraw


def cut(img):
    """The picture as RGBA, with the pixels equal to the top-left one transparent."""
    img = img.convert("RGB")
    bg = img.getpixel((0, 0))
    out = img.convert("RGBA")
    px = out.load()
    w, h = img.size
    for y in range(h):
        for x in range(w):
            if px[x, y][:3] == bg:
                px[x, y] = (0, 0, 0, 0)
    return out


def main(argv):
    root, outdir = argv[1], argv[2]
    os.makedirs(outdir, exist_ok=True)
    faces = [Image.open(os.path.join(root, "surface", "surface%04d.png" % n)).convert("RGB") for n in range(10)]
    w, h = faces[0].size
    pad = 6
    icon = Image.open(os.path.join(root, "list.gif")).convert("RGBA")
    iw = icon.size[0] * 6
    sheet = Image.new("RGB", (5 * (w + pad) + pad + iw + 2 * pad, 2 * (h + pad + 14) + pad), (96, 96, 104))
    d = ImageDraw.Draw(sheet)
    for n, f in enumerate(faces):
        x = pad + (n % 5) * (w + pad)
        y = pad + (n // 5) * (h + pad + 14)
        sheet.paste(f, (x, y))
        d.text((x + 2, y + h + 2), "surface%04d" % n, fill=(255, 255, 255))
    big = icon.resize((iw, iw), Image.NEAREST)
    x0 = 5 * (w + pad) + pad
    for i, bg in enumerate(((40, 42, 60), (236, 236, 240))):
        tile = Image.new("RGBA", big.size, bg + (255,))
        tile.alpha_composite(big)
        sheet.paste(tile.convert("RGB"), (x0, pad + i * (iw + pad)))
        small = Image.new("RGBA", icon.size, bg + (255,))
        small.alpha_composite(icon)
        sheet.paste(small.convert("RGB"), (x0, pad + 2 * (iw + pad) + i * (icon.size[1] + pad)))
    sheet.save(os.path.join(outdir, "sheet.png"))

    chosen = [cut(faces[n]) for n in (0, 5, 7)]
    desk = []
    for bg in ((32, 36, 48), (226, 232, 240)):
        row = Image.new("RGBA", (3 * w, h), bg + (255,))
        for i, c in enumerate(chosen):
            row.alpha_composite(c, (i * w, 0))
        desk.append(row)
        crop = row.crop((0, 0, w, h)).crop((10, 150, 110, 250)).resize((300, 300), Image.NEAREST)
        desk.append(crop)
    out = Image.new("RGB", (3 * w + 300 + pad, 2 * h + pad), (128, 128, 128))
    out.paste(desk[0].convert("RGB"), (0, 0))
    out.paste(desk[1].convert("RGB"), (3 * w + pad, 0))
    out.paste(desk[2].convert("RGB"), (0, h + pad))
    out.paste(desk[3].convert("RGB"), (3 * w + pad, h + pad))
    out.save(os.path.join(outdir, "desktop.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
