#!/usr/bin/env python3
"""Tirune (てぃるね), drawn as SVG: one shared base figure and ten faces.

The base (hair, face, body, ribbons) is the same in every picture; a face
only adds eyes, brows, mouth, blush and small marks, all inside the figure,
so the outline of the window never changes with the face.

    tirune.py svg  OUTDIR        write base.svg, face0..9.svg and icon.svg
    tirune.py build OUTROOT      write OUTROOT/surface/surface000N.png and
                                 OUTROOT/list.gif (needs rsvg-convert + PIL)
"""

import os
import subprocess
import sys
import tempfile

W, H = 200, 280
BACKGROUND = (0, 255, 0)          # pure green: far from every colour she wears
EDGE = (61, 36, 32)               # the outline colour; edge pixels are filled with it

# ---------------------------------------------------------------- palette
LINE = "#3d2420"        # outer line
HAIR = "#a8694c"
HAIR_DARK = "#7a4533"
HAIR_DEEP = "#5e3327"
HAIR_LIGHT = "#c98a6a"
HAIR_SHINE = "#efc0a2"
SKIN = "#ffe9dc"
SKIN_SHADE = "#f7cbb6"
SKIN_LINE = "#9a5a48"
BROW = "#55301f"
LASH = "#2e1a1c"
IRIS_TOP = "#3b1f63"
IRIS_MID = "#7c4fb8"
IRIS_LOW = "#c9a3f0"
PUPIL = "#26143c"
MOUTH = "#8e3346"
MOUTH_LINE = "#6b2a34"
TONGUE = "#f0909f"
BLUSH = "#ff7f96"
RIBBON = "#ee5078"
RIBBON_DARK = "#b7335a"
RIBBON_LIGHT = "#ff9fb8"
SHIRT = "#fbfbff"
SHIRT_SHADE = "#dcdcf0"
COLLAR = "#34407a"
COLLAR_DARK = "#262f5e"
SCARF = "#e4475e"
SCARF_DARK = "#b32e47"
STAR = "#ffd24d"

# eye centres
EL = (76, 132)
ER = (124, 132)


def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def pts(*p):
    return " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in p)


MIRROR = 'transform="translate(200,0) scale(-1,1)"'

# ---------------------------------------------------------------- the base figure


def bangs_path(dy=0.0):
    """The fringe and the top of the head, as one closed shape."""
    d = dy
    # from the left temple, over the crown, to the right temple, then the fringe
    # edge back from right to left: valleys (high) and strand tips (low).
    s = "M 40,%s " % fmt(128 + d)
    s += "C 30,72 58,34 100,33 C 142,34 170,72 160,%s " % fmt(128 + d)
    edge = [
        ((156, 100), (149, 88)),
        ((148, 104), (141, 116)),   # strand beside the right eye
        ((139, 98), (132, 86)),
        ((130, 96), (123, 103)),
        ((119, 96), (113, 87)),
        ((109, 100), (103, 112)),   # centre strand, between the brows
        ((100, 99), (97, 88)),
        ((92, 96), (86, 102)),
        ((81, 95), (76, 86)),
        ((69, 98), (60, 111)),
        ((59, 98), (54, 88)),
        ((47, 104), (44, 124)),
    ]
    s += "L 157,%s " % fmt(124 + d)
    for (cx, cy), (x, y) in edge:
        s += "Q %s,%s %s,%s " % (fmt(cx), fmt(cy + d), fmt(x), fmt(y + d))
    s += "Z"
    return s


FACE = ("M 47,100 C 46,126 50,148 66,164 C 78,174 90,180 100,180 "
        "C 110,180 122,174 134,164 C 150,148 154,126 153,100 "
        "C 153,70 130,52 100,52 C 70,52 47,70 47,100 Z")

BODY = ("M 8,292 C 10,246 28,226 62,217 C 79,212 87,207 89,200 "
        "L 111,200 C 113,207 121,212 138,217 C 172,226 190,246 192,292 Z")

BACK_HAIR = ("M 100,30 C 146,30 162,66 161,112 C 160,150 158,186 154,222 "
             "Q 146,212 140,224 Q 132,210 124,222 L 76,222 Q 68,210 60,224 "
             "Q 54,212 46,222 C 42,186 40,150 39,112 C 38,66 54,30 100,30 Z")

TAIL = ("M 50,70 C 30,72 11,100 11,140 C 11,180 19,210 30,240 "
        "Q 34,250 40,258 Q 38,242 42,228 C 46,200 52,170 54,140 "
        "C 56,116 58,98 56,84 Z")

SIDE_LOCK = ("M 52,82 C 41,110 40,148 49,182 Q 51,168 55,152 "
             "C 58,134 59,112 59,82 Z")


def defs():
    return """
<defs>
  <clipPath id="faceclip"><path d="%(face)s"/></clipPath>
  <clipPath id="bodyclip"><path d="%(body)s"/></clipPath>
  <clipPath id="tailclip"><path d="%(tail)s"/></clipPath>
  <clipPath id="bangclip"><path d="%(bangs)s"/></clipPath>
  <linearGradient id="iris" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="%(it)s"/>
    <stop offset="0.55" stop-color="%(im)s"/>
    <stop offset="1" stop-color="%(il)s"/>
  </linearGradient>
  <linearGradient id="hairgrad" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="%(hair)s"/>
    <stop offset="0.7" stop-color="%(hair)s"/>
    <stop offset="1" stop-color="%(hdark)s"/>
  </linearGradient>
  <linearGradient id="tailgrad" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="%(hair)s"/>
    <stop offset="0.6" stop-color="%(hair)s"/>
    <stop offset="1" stop-color="%(hdark)s"/>
  </linearGradient>
  <linearGradient id="backgrad" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="%(hdark)s"/>
    <stop offset="0.6" stop-color="%(hdark)s"/>
    <stop offset="1" stop-color="%(hdeep)s"/>
  </linearGradient>
  <radialGradient id="blush" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="%(blush)s" stop-opacity="1"/>
    <stop offset="0.6" stop-color="%(blush)s" stop-opacity="0.55"/>
    <stop offset="1" stop-color="%(blush)s" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="gloom" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#6a5ab8" stop-opacity="0.35"/>
    <stop offset="0.52" stop-color="#6a5ab8" stop-opacity="0.35"/>
    <stop offset="1" stop-color="#4b3f8c" stop-opacity="0"/>
  </linearGradient>
  <linearGradient id="dark" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#3a2050" stop-opacity="0.32"/>
    <stop offset="0.55" stop-color="#3a2050" stop-opacity="0.32"/>
    <stop offset="1" stop-color="#2b1836" stop-opacity="0"/>
  </linearGradient>
</defs>
""" % dict(face=FACE, body=BODY, bangs=bangs_path(), it=IRIS_TOP, im=IRIS_MID,
           il=IRIS_LOW, hair=HAIR, hdark=HAIR_DARK, blush=BLUSH, tail=TAIL,
           hdeep=HAIR_DEEP)


def tail(mirror):
    t = MIRROR if mirror else ""
    return """
<g %s>
  <path d="%s" fill="url(#tailgrad)" stroke="%s" stroke-width="1.6" stroke-linejoin="round"/>
  <g clip-path="url(#tailclip)">
    <path d="M 4,106 Q 30,94 60,102 L 60,110 L 53,106 L 47,113 L 41,107 L 35,114 L 28,108 L 21,115 L 14,109 L 8,116 Z" fill="%s" opacity="0.9"/>
    <path d="M 14,100 Q 24,94 34,94 L 30,99 Q 22,100 16,104 Z" fill="%s"/>
    <path d="M 36,78 C 22,96 16,120 16,150" fill="none" stroke="%s" stroke-width="2.6" stroke-linecap="round" opacity="0.55"/>
    <path d="M 16,170 C 17,192 22,210 28,224" fill="none" stroke="%s" stroke-width="2.2" stroke-linecap="round" opacity="0.5"/>
    <path d="M 44,80 C 28,100 22,136 24,176 C 26,200 31,222 37,242" fill="none" stroke="%s" stroke-width="1.1" stroke-linecap="round"/>
    <path d="M 51,100 C 44,126 40,160 41,196 C 41,210 41,220 41,230" fill="none" stroke="%s" stroke-width="1" stroke-linecap="round"/>
    <path d="M 34,120 C 30,150 31,186 36,214" fill="none" stroke="%s" stroke-width="0.9" stroke-linecap="round" opacity="0.7"/>
  </g>
  <path d="%s" fill="none" stroke="%s" stroke-width="1.6" stroke-linejoin="round"/>
</g>""" % (t, TAIL, LINE, HAIR_LIGHT, HAIR_SHINE, HAIR_LIGHT, HAIR_LIGHT, HAIR_DARK, HAIR_DARK, HAIR_DEEP,
           TAIL, LINE)


def ribbon(mirror):
    t = MIRROR if mirror else ""
    return """
<g %s><g transform="rotate(-18 47 74)">
  <path d="M 45,80 L 36,100 L 41,98 L 44,104 L 49,82 Z" fill="%s" stroke="%s" stroke-width="1.2" stroke-linejoin="round"/>
  <path d="M 49,80 L 55,99 L 58,95 L 62,99 L 53,79 Z" fill="%s" stroke="%s" stroke-width="1.2" stroke-linejoin="round"/>
  <path d="M 47,75 C 38,62 25,62 26,74 C 27,86 39,84 47,75 Z" fill="%s" stroke="%s" stroke-width="1.3" stroke-linejoin="round"/>
  <path d="M 47,75 C 56,62 69,62 68,74 C 67,86 55,84 47,75 Z" fill="%s" stroke="%s" stroke-width="1.3" stroke-linejoin="round"/>
  <path d="M 44,75 C 37,70 31,70 30,74" fill="none" stroke="%s" stroke-width="1" stroke-linecap="round"/>
  <path d="M 50,75 C 57,70 63,70 64,74" fill="none" stroke="%s" stroke-width="1" stroke-linecap="round"/>
  <path d="M 30,70 C 33,66 37,66 40,68" fill="none" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>
  <path d="M 56,67 C 59,65 62,66 64,68" fill="none" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>
  <ellipse cx="47" cy="75.5" rx="4.2" ry="4.8" fill="%s" stroke="%s" stroke-width="1.2"/>
  <ellipse cx="46" cy="74" rx="1.4" ry="1.6" fill="%s"/>
</g></g>""" % (t, RIBBON_DARK, LINE, RIBBON_DARK, LINE, RIBBON, LINE, RIBBON, LINE,
               RIBBON_DARK, RIBBON_DARK, RIBBON_LIGHT, RIBBON_LIGHT, RIBBON, LINE, RIBBON_LIGHT)


def collar(mirror):
    t = MIRROR if mirror else ""
    return """
<g %s>
  <path d="M 89,196 L 100,243 Q 62,250 22,240 L 0,180 Z" fill="%s" stroke="%s" stroke-width="1.3" stroke-linejoin="round" clip-path="url(#bodyclip)"/>
  <path d="M 92.5,206 L 100.5,238 Q 62,244 24,234" fill="none" stroke="%s" stroke-width="1.6" clip-path="url(#bodyclip)"/>
  <path d="M 70,221 C 60,224 44,230 34,240" fill="none" stroke="%s" stroke-width="2.5" stroke-linecap="round" opacity="0.8" clip-path="url(#bodyclip)"/>
</g>""" % (t, COLLAR, LINE, SHIRT, COLLAR_DARK)


def base_svg_parts():
    """Everything that is the same in every picture, in drawing order.

    Returns (behind_face, after_face): the face's features go between them.
    """
    behind = []
    # twin tails and the hair behind the head
    behind.append('<path d="%s" fill="url(#backgrad)" stroke="%s" stroke-width="1.6" stroke-linejoin="round"/>'
                  % (BACK_HAIR, LINE))
    behind.append('<path d="M 62,150 C 58,180 58,200 60,220 M 138,150 C 142,180 142,200 140,220" '
                  'fill="none" stroke="%s" stroke-width="1.1" stroke-linecap="round"/>' % HAIR_DEEP)
    behind.append(tail(False))
    behind.append(tail(True))
    # neck
    behind.append('<path d="M 88,164 L 88,206 L 112,206 L 112,164 Z" fill="%s" stroke="%s" stroke-width="1.3"/>'
                  % (SKIN, SKIN_LINE))
    behind.append('<path d="M 88,166 C 94,178 106,178 112,166 L 112,186 C 106,192 94,192 88,186 Z" fill="%s"/>'
                  % SKIN_SHADE)
    # body: blouse, sailor collar, scarf (drawn a little higher than written)
    behind.append('<g transform="translate(0,-6)">')
    behind.append('<path d="%s" fill="%s" stroke="%s" stroke-width="1.6" stroke-linejoin="round"/>'
                  % (BODY, SHIRT, LINE))
    behind.append('<path d="M 0,292 C 2,250 18,232 40,226 C 30,246 28,270 30,292 Z '
                  'M 200,292 C 198,250 182,232 160,226 C 170,246 172,270 170,292 Z" fill="%s" '
                  'clip-path="url(#bodyclip)"/>' % SHIRT_SHADE)
    behind.append('<path d="M 38,244 C 34,258 33,274 34,292 M 162,244 C 166,258 167,274 166,292" fill="none" '
                  'stroke="#b8b8d4" stroke-width="1.1" stroke-linecap="round"/>')
    behind.append('<path d="M 89,199 L 100,215 L 111,199 Z" fill="%s"/>' % SKIN)
    behind.append('<path d="M 91,205 L 100,217 L 109,205" fill="none" stroke="%s" stroke-width="0.9"/>' % SKIN_LINE)
    behind.append('<path d="M 92,212 L 100,240 L 108,212 Z" fill="%s"/>' % SHIRT_SHADE)
    behind.append(collar(False))
    behind.append(collar(True))
    # scarf: two tails and a knot
    behind.append('<path d="M 97,245 L 84,279 L 92,276 L 95,282 L 101,247 Z" fill="%s" stroke="%s" '
                  'stroke-width="1.2" stroke-linejoin="round"/>' % (SCARF_DARK, LINE))
    behind.append('<path d="M 103,245 L 116,279 L 108,276 L 105,282 L 99,247 Z" fill="%s" stroke="%s" '
                  'stroke-width="1.2" stroke-linejoin="round"/>' % (SCARF, LINE))
    behind.append('<path d="M 91,238 Q 100,234 109,238 L 106,249 Q 100,251 94,249 Z" fill="%s" stroke="%s" '
                  'stroke-width="1.3" stroke-linejoin="round"/>' % (SCARF, LINE))
    behind.append('<path d="M 94,240 Q 100,238 106,240" fill="none" stroke="#ff8a9a" stroke-width="1.2"/>')
    behind.append('</g>')
    # the face
    behind.append('<path d="%s" fill="%s" stroke="%s" stroke-width="1.4"/>' % (FACE, SKIN, SKIN_LINE))
    # shadow the fringe throws on the forehead
    behind.append('<path d="%s" fill="%s" clip-path="url(#faceclip)"/>' % (bangs_path(5), SKIN_SHADE))
    # shadow beside the side locks
    behind.append('<path d="M 50,100 C 48,130 52,150 60,166 L 64,120 Z M 150,100 C 152,130 148,150 140,166 L 136,120 Z" '
                  'fill="%s" clip-path="url(#faceclip)" opacity="0.8"/>' % SKIN_SHADE)
    # nose
    behind.append('<path d="M 100.5,148.5 Q 101.8,151 99.6,152.2" fill="none" stroke="%s" stroke-width="1.1" '
                  'stroke-linecap="round"/>' % SKIN_LINE)

    after = []
    # side locks in front of the ears, under the fringe
    for m in (False, True):
        t = MIRROR if m else ""
        after.append('<g %s><path d="%s" fill="url(#hairgrad)" stroke="%s" stroke-width="1.5" '
                     'stroke-linejoin="round"/>'
                     '<path d="M 52,104 C 47,124 46,146 49,168" fill="none" stroke="%s" stroke-width="1" '
                     'stroke-linecap="round"/></g>' % (t, SIDE_LOCK, LINE, HAIR_DARK))
    # fringe and crown
    after.append('<path d="%s" fill="url(#hairgrad)" stroke="%s" stroke-width="1.6" stroke-linejoin="round"/>'
                 % (bangs_path(), LINE))
    # the shine ring
    after.append('<path d="M 56,64 Q 100,34 144,64 L 140,70 L 134,64 L 128,70 L 121,63 L 114,69 L 107,62 '
                 'L 100,68 L 93,62 L 86,69 L 79,63 L 72,70 L 66,64 L 60,70 Z" fill="%s" opacity="0.85" '
                 'clip-path="url(#bangclip)"/>' % HAIR_LIGHT)
    after.append('<path d="M 70,54 Q 84,46 96,45 L 92,50 Q 82,51 74,56 Z M 112,46 Q 124,48 132,54 L 128,56 '
                 'Q 122,52 112,50 Z" fill="%s" opacity="0.9" clip-path="url(#bangclip)"/>' % HAIR_SHINE)
    # strand lines in the fringe
    after.append('<path d="M 149,88 C 146,78 140,70 130,62 M 132,86 C 130,76 126,70 118,64 '
                 'M 113,87 C 112,80 110,72 106,66 M 97,88 C 96,80 94,74 90,68 M 76,86 C 76,78 78,72 82,66 '
                 'M 54,88 C 57,78 62,72 70,64" fill="none" stroke="%s" stroke-width="1" stroke-linecap="round" '
                 'opacity="0.9"/>' % HAIR_DARK)
    after.append('<path d="M 141,114 Q 140,102 137,94 M 123,101 Q 122,95 119,91 M 103,110 Q 102,100 100,94 '
                 'M 86,100 Q 85,94 81,90 M 61,109 Q 61,99 58,92" fill="none" stroke="%s" stroke-width="1" '
                 'stroke-linecap="round" opacity="0.7"/>' % HAIR_DEEP)
    # the cowlick
    after.append('<path d="M 98,35 C 96,24 102,14 114,12 C 106,18 104,26 104,35 Z" fill="%s" stroke="%s" '
                 'stroke-width="1.4" stroke-linejoin="round"/>' % (HAIR, LINE))
    # ribbons and a small star clip
    after.append(ribbon(False))
    after.append(ribbon(True))
    after.append('<path d="M 137,77 L 139.2,81.6 L 144.2,82.2 L 140.5,85.6 L 141.5,90.6 L 137,88 L 132.5,90.6 '
                 'L 133.5,85.6 L 129.8,82.2 L 134.8,81.6 Z" fill="%s" stroke="%s" stroke-width="1.1" '
                 'stroke-linejoin="round"/>' % (STAR, LINE))
    after.append('<circle cx="135.6" cy="83" r="1.1" fill="#fff6c8"/>')
    return behind, after


# ---------------------------------------------------------------- face parts

EYE_PRESETS = {
    # up: upper lid (inner corner, c1, c2, outer corner); oc: outer control;
    # lo: lower outer point, lower control, lower inner point; ic: inner control
    # local coordinates: +x points away from the nose.
    "normal": dict(up=[(-14, -3), (-9, -15.5), (7, -18), (15, -8)], oc=(16, 3),
                   lo=[(11, 12), (0, 17.5), (-10, 12)], ic=(-15, 5),
                   rx=10.5, ry=13.5, pupil=(5, 7)),
    "wide": dict(up=[(-14, -5), (-9, -19), (8, -21), (16, -10)], oc=(17, 4),
                 lo=[(11, 14), (0, 20), (-10, 14)], ic=(-15, 5),
                 rx=7.5, ry=9.5, pupil=(2.8, 3.6), iy=1),
    "smile": dict(up=[(-14, -4), (-9, -17), (7, -19.5), (15, -8)], oc=(15.5, 2),
                  lo=[(12, 8), (0, 1), (-11, 8)], ic=(-15, 3),
                  rx=10.5, ry=13.5, pupil=(5, 7), iy=-1),
    "half": dict(up=[(-14, -1), (-8, -6.5), (7, -7.5), (15, -4)], oc=(16, 4),
                 lo=[(11, 12), (0, 17), (-10, 12)], ic=(-15, 5),
                 rx=10.5, ry=13.5, pupil=(5, 7)),
    "sad": dict(up=[(-14, -7), (-7, -14), (7, -12), (15, -2)], oc=(15, 5),
                lo=[(11, 12), (0, 17), (-10, 12)], ic=(-15, 3),
                rx=10.5, ry=13.5, pupil=(5, 7)),
    "droop": dict(up=[(-14, -3), (-7, -7), (7, -6), (15, 0)], oc=(15, 6),
                  lo=[(11, 12), (0, 17), (-10, 12)], ic=(-15, 4),
                  rx=10.5, ry=13.5, pupil=(5, 7)),
    "angry": dict(up=[(-13, 1), (-6, -4), (6, -12), (15, -10)], oc=(16, 2),
                  lo=[(11, 11), (0, 16), (-10, 11)], ic=(-14, 6),
                  rx=9, ry=12, pupil=(3.5, 5)),
    "cold": dict(up=[(-14, -1), (-8, -5.5), (7, -7), (15, -4)], oc=(16, 3),
                 lo=[(11, 10), (0, 13), (-10, 10)], ic=(-15, 4),
                 rx=10.5, ry=13.5, pupil=(4, 6)),
}


def bez(p0, p1, p2, p3, t):
    u = 1 - t
    return (u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
            u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1])


def eye(c, s, preset, uid, look=(0, 0), shine=True, tear=False, lowline=True):
    p = EYE_PRESETS[preset]
    up, oc, lo, ic = p["up"], p["oc"], p["lo"], p["ic"]
    white = "M %s C %s Q %s Q %s Q %s Z" % (pts(up[0]), pts(up[1], up[2], up[3]), pts(oc, lo[0]),
                                            pts(lo[1], lo[2]), pts(ic, up[0]))
    lid = "M %s C %s" % (pts(up[0]), pts(up[1], up[2], up[3]))
    lx, ly = look[0] * s, look[1]
    ix, iy = 0.5 + lx, 2 + p.get("iy", 0) + ly
    rx, ry = p["rx"], p["ry"]
    px, py = p["pupil"]
    hx = -3.8 * s  # highlights keep the light coming from the upper left
    g = []
    g.append('<g transform="translate(%s,%s) scale(%s,1)">' % (fmt(c[0]), fmt(c[1]), s))
    g.append('<clipPath id="eye%s"><path d="%s"/></clipPath>' % (uid, white))
    g.append('<path d="%s" fill="#ffffff"/>' % white)
    g.append('<g clip-path="url(#eye%s)">' % uid)
    g.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="url(#iris)" stroke="%s" stroke-width="0.9"/>'
             % (fmt(ix), fmt(iy), fmt(rx), fmt(ry), PUPIL))
    g.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="0.9"/>'
             % (fmt(ix), fmt(iy + 0.5), fmt(px), fmt(py), PUPIL))
    g.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#e6d0ff" opacity="0.75"/>'
             % (fmt(ix), fmt(iy + ry * 0.62), fmt(rx * 0.55), fmt(ry * 0.22)))
    # shadow of the upper lid on the eye
    g.append('<path d="%s" fill="none" stroke="#3b1f50" stroke-width="7" opacity="0.28"/>' % lid)
    if shine:
        g.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ffffff"/>'
                 % (fmt(ix + hx), fmt(iy - ry * 0.38), fmt(max(2.2, rx * 0.34)), fmt(max(2.6, ry * 0.3))))
        g.append('<circle cx="%s" cy="%s" r="%s" fill="#ffffff"/>'
                 % (fmt(ix - hx * 1.15), fmt(iy + ry * 0.42), fmt(max(1.1, rx * 0.15))))
    if tear:
        g.append('<path d="M %s Q %s" fill="none" stroke="#ffffff" stroke-width="2.2" stroke-linecap="round" '
                 'opacity="0.95"/>' % (pts((-8, lo[2][1] - 1.5)), pts((0, lo[1][1] - 3.5), (9, lo[0][1] - 1.5))))
    g.append('</g>')
    # lashes
    g.append('<path d="%s" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % (lid, LASH))
    m1 = bez(up[0], up[1], up[2], up[3], 0.55)
    g.append('<path d="M %s Q %s" fill="none" stroke="%s" stroke-width="4.4" stroke-linecap="round"/>'
             % (pts(m1), pts(bez(up[0], up[1], up[2], up[3], 0.85), up[3]), LASH))
    ox, oy = up[3]
    g.append('<path d="M %s L %s L %s Z" fill="%s" stroke="%s" stroke-width="0.8" stroke-linejoin="round"/>'
             % (pts((ox - 5, oy - 1.5)), pts((ox + 4.5, oy - 3.8)), pts((ox + 0.5, oy + 3)), LASH, LASH))
    g.append('<path d="M %s Q %s" fill="none" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>'
             % (pts((ox - 1, oy - 2)), pts((ox + 4, oy - 2), (ox + 6.5, oy - 6)), LASH))
    if lowline:
        a = lo[0]
        g.append('<path d="M %s Q %s" fill="none" stroke="%s" stroke-width="1.3" stroke-linecap="round"/>'
                 % (pts((a[0] - 1, a[1] + 0.5)), pts((a[0] - 5, a[1] + 4.2), (a[0] - 10, a[1] + 4.6)), "#6a3a40"))
    g.append('</g>')
    return "\n".join(g)


def closed_eye(c, s, kind="down"):
    """Closed eyes: 'down' is a calm curve (sleep, peace), 'up' a happy arc."""
    g = ['<g transform="translate(%s,%s) scale(%s,1)">' % (fmt(c[0]), fmt(c[1]), s)]
    if kind == "down":
        g.append('<path d="M -13,2 Q 0,12 15,0" fill="none" stroke="%s" stroke-width="2.8" '
                 'stroke-linecap="round"/>' % LASH)
        g.append('<path d="M 11,3.5 L 16,6.5 M 6,6 L 9,10" fill="none" stroke="%s" stroke-width="1.6" '
                 'stroke-linecap="round"/>' % LASH)
    else:
        g.append('<path d="M -13,6 Q 0,-10 15,4" fill="none" stroke="%s" stroke-width="3" '
                 'stroke-linecap="round"/>' % LASH)
    g.append('</g>')
    return "\n".join(g)


BROWS = {
    "soft": ((-11, -24), (1, -27.5), (14, -24)),
    "raised": ((-11, -31), (1, -36), (14, -31)),
    "worried": ((-11, -30), (0, -29), (14, -23)),
    "sad": ((-11, -31), (-1, -29), (14, -21)),
    "angry": ((-9, -18), (2, -22), (14, -28)),
    "flat": ((-11, -25), (1, -26), (14, -24)),
    "cold": ((-11, -23), (1, -26), (14, -26)),
}


def brow(c, s, kind):
    a, b, d = BROWS[kind]
    return ('<g transform="translate(%s,%s) scale(%s,1)">'
            '<path d="M %s Q %s" fill="none" stroke="%s" stroke-width="2.6" stroke-linecap="round"/>'
            '</g>' % (fmt(c[0]), fmt(c[1]), s, pts(a), pts(b, d), BROW))


def eyes(preset, **kw):
    return eye(EL, -1, preset, "L", **kw) + "\n" + eye(ER, 1, preset, "R", **kw)


def brows(kind):
    return brow(EL, -1, kind) + brow(ER, 1, kind)


def blush(level):
    out = []
    op = {1: 0.45, 2: 0.75, 3: 0.9}[level]
    for x in (72, 128):
        out.append('<ellipse cx="%d" cy="151" rx="13" ry="6.5" fill="url(#blush)" opacity="%s"/>' % (x, op))
    if level >= 2:
        for x in (66, 122):
            out.append('<path d="M %d,153 l 3,-5 M %d,153 l 3,-5 M %d,153 l 3,-5" fill="none" stroke="#e8506a" '
                       'stroke-width="1.1" stroke-linecap="round"/>' % (x, x + 5, x + 10))
    if level >= 3:
        out.append('<ellipse cx="100" cy="146" rx="20" ry="5" fill="url(#blush)" opacity="0.5"/>')
    return "\n".join(out)


def mouth(kind):
    L = MOUTH_LINE
    if kind == "neutral":
        return ('<path d="M 95,163 Q 100,166.5 105,163" fill="none" stroke="%s" stroke-width="1.5" '
                'stroke-linecap="round"/>' % L)
    if kind == "wavy_small":
        return ('<path d="M 94,164 q 1.5,-2 3,0 t 3,0 t 3,0 t 3,0" fill="none" stroke="%s" stroke-width="1.4" '
                'stroke-linecap="round" stroke-linejoin="round"/>' % L)
    if kind == "o":
        return ('<ellipse cx="100" cy="165" rx="4" ry="5" fill="%s" stroke="%s" stroke-width="1.3"/>'
                '<ellipse cx="100" cy="167.6" rx="2.4" ry="1.6" fill="%s"/>' % (MOUTH, L, TONGUE))
    if kind == "wavy":
        return ('<path d="M 91,165 q 2.25,-2.6 4.5,0 t 4.5,0 t 4.5,0 t 4.5,0" fill="none" stroke="%s" '
                'stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>' % L)
    if kind == "frown":
        return ('<path d="M 94,166.5 Q 100,161.5 106,166.5" fill="none" stroke="%s" stroke-width="1.5" '
                'stroke-linecap="round"/>' % L)
    if kind == "open_smile":
        return ('<path d="M 90,159.5 Q 100,162.5 110,159.5 Q 108,172.5 100,172.5 Q 92,172.5 90,159.5 Z" '
                'fill="%s" stroke="%s" stroke-width="1.4" stroke-linejoin="round"/>'
                '<path d="M 93.5,168.5 Q 100,164.5 106.5,168.5 Q 104,172 100,172 Q 96,172 93.5,168.5 Z" fill="%s"/>'
                % (MOUTH, L, TONGUE))
    if kind == "calm":
        return ('<path d="M 94,162.5 Q 100,167.5 106,162.5" fill="none" stroke="%s" stroke-width="1.5" '
                'stroke-linecap="round"/>' % L)
    if kind == "shout":
        return ('<path d="M 90,167 Q 100,158 110,167 Q 108,174 100,174 Q 92,174 90,167 Z" fill="%s" '
                'stroke="%s" stroke-width="1.4" stroke-linejoin="round"/>'
                '<path d="M 94,171 Q 100,167.5 106,171 Q 104,173.5 100,173.5 Q 96,173.5 94,171 Z" fill="%s"/>'
                '<path d="M 93,164.2 L 95.5,164 L 94.4,167.3 Z" fill="#ffffff" stroke="%s" stroke-width="0.6" '
                'stroke-linejoin="round"/>' % (MOUTH, L, TONGUE, L))
    if kind == "smirk":
        return ('<path d="M 92,163.5 Q 99,166.5 108,161" fill="none" stroke="%s" stroke-width="1.5" '
                'stroke-linecap="round"/>'
                '<path d="M 107,160 Q 109,161 109.5,162.8" fill="none" stroke="%s" stroke-width="1.1" '
                'stroke-linecap="round"/>' % (L, L))
    if kind == "zigzag":
        return ('<path d="M 91,166 l 3,-3 l 3,3 l 3,-3 l 3,3 l 3,-3 l 3,3" fill="none" stroke="%s" '
                'stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>' % L)
    raise KeyError(kind)


def anger_mark(x, y, scale=1.0):
    arm = ('<path d="M -2,-7 Q -2,-2 -7,-2" fill="none" stroke="%s" stroke-width="2.6" stroke-linecap="round"/>'
           % "#e2304c")
    parts = "".join('<g transform="rotate(%d)">%s</g>' % (a, arm) for a in (0, 90, 180, 270))
    under = arm.replace('#e2304c', '#ffffff').replace('2.6', '5')
    unders = "".join('<g transform="rotate(%d)">%s</g>' % (a, under) for a in (0, 90, 180, 270))
    return '<g transform="translate(%s,%s) scale(%s)">%s%s</g>' % (fmt(x), fmt(y), fmt(scale), unders, parts)


def sweat(x, y):
    return ('<g transform="translate(%s,%s)">'
            '<path d="M 0,-9 C 3,-4 6,0 6,3.5 C 6,7 3.3,9 0,9 C -3.3,9 -6,7 -6,3.5 C -6,0 -3,-4 0,-9 Z" '
            'fill="#bfe3ff" stroke="#4f7fb8" stroke-width="1.2"/>'
            '<path d="M -3,3 Q -3,6 -0.5,7" fill="none" stroke="#ffffff" stroke-width="1.4" stroke-linecap="round"/>'
            '</g>' % (fmt(x), fmt(y)))


def gloom():
    lines = "".join('<path d="M %d,%d l 0,%d" stroke="#6a58b0" stroke-width="1" stroke-linecap="round" '
                    'opacity="0.6"/>' % (x, 104 + (i % 2) * 2, 7 + (i % 3) * 3)
                    for i, x in enumerate(range(72, 130, 7)))
    return ('<g clip-path="url(#faceclip)"><rect x="40" y="60" width="120" height="74" fill="url(#gloom)"/>'
            '%s</g>' % lines)


def dark_shade():
    return '<g clip-path="url(#faceclip)"><rect x="40" y="60" width="120" height="72" fill="url(#dark)"/></g>'


# each face: (parts under the fringe, parts over the fringe)
def face(n):
    under, over = [], []
    if n == 0:      # plain
        under += [blush(1), eyes("normal"), mouth("neutral")]
        over += [brows("soft")]
    elif n == 1:    # blushing, shy: looks away
        under += [blush(3), eyes("sad", look=(3, 2.5)), mouth("wavy_small")]
        over += [brows("worried")]
    elif n == 2:    # surprise
        under += [eyes("wide"), mouth("o")]
        over += [brows("raised")]
    elif n == 3:    # unease
        under += [eyes("sad", look=(-2.5, 0)), mouth("wavy")]
        over += [brows("worried"), sweat(150, 114)]
    elif n == 4:    # dejection
        under += [gloom(), eyes("droop", look=(0, 3), tear=True), mouth("frown")]
        over += [brows("sad")]
    elif n == 5:    # smile
        under += [blush(1), eyes("smile"), mouth("open_smile")]
        over += [brows("soft")]
    elif n == 6:    # eyes closed
        under += [blush(1), closed_eye(EL, -1), closed_eye(ER, 1), mouth("calm")]
        over += [brows("flat")]
    elif n == 7:    # anger
        under += [eyes("angry"), mouth("shout")]
        over += [brows("angry"), anger_mark(130, 52, 1.25)]
    elif n == 8:    # cold smile
        under += [dark_shade(), eyes("cold", look=(2, 1), shine=False), mouth("smirk")]
        over += [brows("cold")]
    elif n == 9:    # blushing anger
        under += [blush(3), eyes("angry", look=(-3, 1), tear=True), mouth("zigzag")]
        over += [brows("angry"), anger_mark(130, 52)]
    return under, over


def svg(n=None, viewbox=(0, 0, W, H), size=(W, H)):
    behind, after = base_svg_parts()
    under, over = face(n) if n is not None else ([], [])
    body = "\n".join(behind + under + after + over)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%s">%s\n%s\n</svg>\n'
            % (size[0], size[1], " ".join(fmt(v) for v in viewbox), defs(), body))


# ---------------------------------------------------------------- rendering

def icon_svg():
    """The icon: the same girl drawn again on a 32x32 grid, simpler and bolder,
    so that her eyes, ribbons and hair still read at that size."""
    p = []
    p.append('<path d="M 16,2.5 C 24,2.5 29,8 29,15 L 29.5,32 L 2.5,32 L 3,15 C 3,8 8,2.5 16,2.5 Z" '
             'fill="%s" stroke="%s" stroke-width="1"/>' % (HAIR_DARK, LINE))
    for m in (False, True):
        t = 'transform="translate(32,0) scale(-1,1)"' if m else ""
        p.append('<g %s><path d="M 6,7.5 C 1.5,11 0.6,20 1,32.5 L 7.5,32.5 C 6.5,24 6.5,16 7.5,10 Z" '
                 'fill="%s" stroke="%s" stroke-width="1"/>'
                 '<path d="M 3.2,13 C 2.6,17 2.6,21 3,24" fill="none" stroke="%s" stroke-width="0.9" '
                 'stroke-linecap="round"/></g>' % (t, HAIR, LINE, HAIR_LIGHT))
    # neck, collar, scarf
    p.append('<path d="M 13.5,25 L 13.5,30 L 18.5,30 L 18.5,25 Z" fill="%s"/>' % SKIN_SHADE)
    p.append('<path d="M 5,32.5 C 6,29.5 9,28.5 13,28 L 16,31.5 L 19,28 C 23,28.5 26,29.5 27,32.5 Z" '
             'fill="%s" stroke="%s" stroke-width="0.9" stroke-linejoin="round"/>' % (COLLAR, LINE))
    p.append('<path d="M 7.5,31.6 C 9,30.3 11,29.7 13.2,29.4 M 24.5,31.6 C 23,30.3 21,29.7 18.8,29.4" '
             'fill="none" stroke="%s" stroke-width="0.7"/>' % SHIRT)
    p.append('<path d="M 14.6,30.2 L 17.4,30.2 L 17,32.5 L 15,32.5 Z" fill="%s"/>' % SCARF)
    # face
    p.append('<path d="M 6.5,14 C 6.5,21 10,27 16,27 C 22,27 25.5,21 25.5,14 C 25.5,9 21,6 16,6 '
             'C 11,6 6.5,9 6.5,14 Z" fill="%s" stroke="%s" stroke-width="0.9"/>' % (SKIN, SKIN_LINE))
    for x in (9.3, 22.7):
        p.append('<ellipse cx="%s" cy="21.2" rx="1.9" ry="1" fill="%s" opacity="0.55"/>' % (x, BLUSH))
    for cx, s in ((11.6, -1), (20.4, 1)):
        p.append('<ellipse cx="%s" cy="18" rx="2.7" ry="3" fill="#ffffff"/>' % fmt(cx))
        p.append('<ellipse cx="%s" cy="18.3" rx="2.2" ry="2.8" fill="url(#iris)"/>' % fmt(cx + 0.1 * s))
        p.append('<ellipse cx="%s" cy="18.6" rx="1" ry="1.4" fill="%s"/>' % (fmt(cx + 0.1 * s), PUPIL))
        p.append('<rect x="%s" y="16.2" width="1.2" height="1.2" fill="#ffffff"/>' % fmt(cx - 1.3))
        p.append('<g transform="translate(%s,0) scale(%s,1)"><path d="M -3,16 Q 0,13.9 3.2,15.8" '
                 'fill="none" stroke="%s" stroke-width="1.4" stroke-linecap="round"/>'
                 '<path d="M 2,15.2 L 4.4,15 L 3.2,17 Z" fill="%s"/></g>' % (fmt(cx), s, LASH, LASH))
    p.append('<path d="M 14.5,23 L 17.5,23 Q 16,25.6 14.5,23 Z" fill="%s" stroke="%s" stroke-width="0.6" '
             'stroke-linejoin="round"/>' % (MOUTH, MOUTH_LINE))
    # fringe
    p.append('<path d="M 5.5,16 C 4,7 9,2.5 16,2.5 C 23,2.5 28,7 26.5,16 L 25.2,15.5 Q 24.8,12 23.4,10.4 '
             'L 22.2,13.6 L 20,9.6 L 17.6,13.2 L 15.6,9.8 L 13.2,13 L 11.2,9.8 L 9.6,13.6 Q 7.6,12 6.8,16 Z" '
             'fill="%s" stroke="%s" stroke-width="0.9" stroke-linejoin="round"/>' % (HAIR, LINE))
    p.append('<path d="M 10,6.2 Q 16,3.6 22,6.2" fill="none" stroke="%s" stroke-width="1.1" '
             'stroke-linecap="round"/>' % HAIR_SHINE)
    p.append('<path d="M 16,2.8 Q 16.5,0.9 18.6,0.6" fill="none" stroke="%s" stroke-width="1" '
             'stroke-linecap="round"/>' % LINE)
    # ribbons
    for m in (False, True):
        t = 'transform="translate(32,0) scale(-1,1)"' if m else ""
        p.append('<g %s><path d="M 6,8.5 L 2,5.6 L 2.4,11 Z M 6,8.5 L 10,5.6 L 9.6,11 Z" fill="%s" '
                 'stroke="%s" stroke-width="0.8" stroke-linejoin="round"/>'
                 '<circle cx="6" cy="8.4" r="1.3" fill="%s" stroke="%s" stroke-width="0.6"/></g>'
                 % (t, RIBBON, LINE, RIBBON_LIGHT, RIBBON_DARK))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">%s\n%s\n</svg>\n'
            % (defs(), "\n".join(p)))


def rasterize(svgtext, tmp, name, size=None):
    src = os.path.join(tmp, name + ".svg")
    dst = os.path.join(tmp, name + ".png")
    with open(src, "w") as f:
        f.write(svgtext)
    cmd = ["rsvg-convert", "-f", "png", "-o", dst]
    if size:
        cmd += ["-w", str(size[0]), "-h", str(size[1])]
    subprocess.run(cmd + [src], check=True)
    from PIL import Image
    return Image.open(dst).convert("RGBA")


def flatten(img, mask):
    """Put the picture over the outline colour inside the mask, background outside."""
    from PIL import Image
    under = Image.new("RGBA", img.size, EDGE + (255,))
    solid = Image.alpha_composite(under, img).convert("RGB")
    out = Image.new("RGB", img.size, BACKGROUND)
    out.paste(solid, (0, 0), mask)
    return out


def build(root):
    from PIL import Image
    surf = os.path.join(root, "surface")
    os.makedirs(surf, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        base = rasterize(svg(None), tmp, "base")
        # the one silhouette shared by every face: the base drawing's coverage, thresholded
        mask = base.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
        for n in range(10):
            img = rasterize(svg(n), tmp, "face%d" % n)
            flatten(img, mask).save(os.path.join(surf, "surface%04d.png" % n), optimize=True)
        # the icon, cut crisp like the faces
        small = rasterize(icon_svg(), tmp, "icon")
        alpha = small.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
        under = Image.new("RGBA", small.size, EDGE + (255,))
        solid = Image.alpha_composite(under, small).convert("RGB")
        pal = solid.quantize(colors=255, method=Image.MEDIANCUT, dither=Image.NONE)
        palette = pal.getpalette()[:255 * 3]
        palette += [255, 255, 255] * (256 - len(palette) // 3)
        pal.putpalette(palette)
        px = pal.load()
        am = alpha.load()
        for y in range(32):
            for x in range(32):
                if not am[x, y]:
                    px[x, y] = 255
        pal.save(os.path.join(root, "list.gif"), transparency=255)


def main(argv):
    if len(argv) == 3 and argv[1] == "svg":
        os.makedirs(argv[2], exist_ok=True)
        with open(os.path.join(argv[2], "base.svg"), "w") as f:
            f.write(svg(None))
        for n in range(10):
            with open(os.path.join(argv[2], "face%d.svg" % n), "w") as f:
                f.write(svg(n))
        with open(os.path.join(argv[2], "icon.svg"), "w") as f:
            f.write(icon_svg())
        return 0
    if len(argv) == 3 and argv[1] == "build":
        build(argv[2])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
