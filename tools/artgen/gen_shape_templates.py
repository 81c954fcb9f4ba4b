#!/usr/bin/env python3
"""Writes the eight container shapes of the check points as layout templates:

    python3 tools/artgen/gen_shape_templates.py     # rewrites assets/UIPrefabs/MainGame/tra_cpShape{1..8}.json

Each shape is drawn in the endless container's own space (its centre, 100 units to a metre): the
floor of the classic box lies at y = -460, its inner walls at x = +-340, its rim at y = 471. A
shape holds three solid outlines (coll_left from the top down, coll_buttom the floor from left to
right, coll_right from the bottom up), a floor sensor "tra_coll_down", the picture "img_shape"
(drawn by pomelade_artgen from these outlines into the atlas "Shape{k}"), and three marks the game
window reads: "pos_lose" (the losing line, its width the line's), "pos_left" and "pos_right" (how
far the dropper may go). The build does not run this script; the templates are committed.

Rules every shape keeps: no pocket narrower than the smallest fruit (60 units), no neck narrower
than the watermelon (350), every corner between two outline pieces 90 degrees or wider, and the
whole of it inside the endless container's box (so it fits under the dropper wherever that does).
"""
import json
import math
import os

RIM = 471
WALL_TOP = 900        # walls reach well above the rim: nothing leaves over them
FLOOR = -460
LOSE = 465
HANG_MARGIN = 61      # half the largest fruit that hangs under the dropper (level 5)
PICTURE_MARGIN = 24   # room round the outline for its stroke and shadow
TEMPLATE_Y = -87      # the window lowers a new shape by 88: it lands where the endless container is


def arc(x0, x1, y_ends, y_low, n=14):
    half = (x1 - x0) / 2
    sag = y_ends - y_low
    r = (half * half + sag * sag) / (2 * sag)
    cy = y_low + r
    cx = (x0 + x1) / 2
    pts = []
    a0 = math.atan2(y_ends - cy, x0 - cx)
    a1 = math.atan2(y_ends - cy, x1 - cx)
    if a0 > a1:
        a0 -= 2 * math.pi
    # from the left end down round the bottom to the right end
    a0, a1 = math.atan2(y_ends - cy, x0 - cx), math.atan2(y_ends - cy, x1 - cx)
    if a0 < 0:
        a0 += 2 * math.pi
    if a1 < 0:
        a1 += 2 * math.pi
    for i in range(n + 1):
        a = a0 + (a1 + 2 * math.pi - a0) * i / n if a1 < a0 else a0 + (a1 - a0) * i / n
        pts.append([round(cx + r * math.cos(a), 1), round(cy + r * math.sin(a), 1)])
    return pts


def box(half, rim=RIM, lose=LOSE):
    return {
        "left": [[-half, WALL_TOP], [-half, FLOOR]],
        "floor": [[-half, FLOOR], [half, FLOOR]],
        "right": [[half, FLOOR], [half, WALL_TOP]],
        "rim": rim, "lose": lose, "reach": half - HANG_MARGIN,
    }


def shapes():
    out = {}
    out[1] = dict(box(340), name="classic box")
    out[2] = dict(box(362, rim=330, lose=325), name="wide tub")
    bowl_floor = arc(-340, 340, -260, FLOOR)
    bowl_floor[0] = [-340, -260]
    bowl_floor[-1] = [340, -260]
    out[3] = {"name": "bowl", "left": [[-340, WALL_TOP], [-340, -260]], "floor": bowl_floor,
              "right": [[340, -260], [340, WALL_TOP]], "rim": RIM, "lose": LOSE, "reach": 279}
    out[4] = {"name": "funnel", "left": [[-340, WALL_TOP], [-340, -250]],
              "floor": [[-340, -250], [-70, FLOOR], [70, FLOOR], [340, -250]],
              "right": [[340, -250], [340, WALL_TOP]], "rim": RIM, "lose": LOSE, "reach": 279}
    out[5] = {"name": "split basin", "left": [[-340, WALL_TOP], [-340, FLOOR]],
              "floor": [[-340, FLOOR], [-110, FLOOR], [-40, -385], [40, -385], [110, FLOOR], [340, FLOOR]],
              "right": [[340, FLOOR], [340, WALL_TOP]], "rim": RIM, "lose": LOSE, "reach": 279}
    out[6] = {"name": "staircase", "left": [[-340, WALL_TOP], [-340, -340]],
              "floor": [[-340, -340], [-125, -340], [-110, -400], [105, -400], [120, FLOOR], [340, FLOOR]],
              "right": [[340, FLOOR], [340, WALL_TOP]], "rim": RIM, "lose": LOSE, "reach": 279}
    out[7] = dict(box(230), name="narrow tower")
    out[8] = {"name": "hourglass",
              "left": [[-340, WALL_TOP], [-340, 120], [-190, 20], [-190, -60], [-340, -160], [-340, FLOOR]],
              "floor": [[-340, FLOOR], [340, FLOOR]],
              "right": [[340, FLOOR], [340, -160], [190, -60], [190, 20], [340, 120], [340, WALL_TOP]],
              "rim": RIM, "lose": LOSE, "reach": 279}
    return out


def node(name, layer, size, pos, components=None, children=None):
    n = {"name": name, "layer": layer, "rect": {"size": size, "pos": pos}}
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def template(k, s):
    pts = s["left"] + s["floor"] + s["right"]
    xs = [p[0] for p in pts]
    low = min(p[1] for p in pts)
    x0, x1 = min(xs) - PICTURE_MARGIN, max(xs) + PICTURE_MARGIN
    y0, y1 = low - PICTURE_MARGIN, s["rim"] + PICTURE_MARGIN // 2
    inner = max(xs) - min(xs)
    edge = lambda name, p: node(name, 0, [0, 0], [0, 0], [{"type": "EdgeCollider2D", "points": p}])
    children = [
        node("img_shape", 5, [x1 - x0, y1 - y0], [(x0 + x1) / 2, (y0 + y1) / 2],
             [{"type": "Image", "raycastTarget": False, "sprite": "Atlas/Shape%d:shape" % k}]),
        edge("coll_left", s["left"]),
        edge("coll_buttom", s["floor"]),
        edge("coll_right", s["right"]),
        node("tra_coll_down", 0, [inner, 20], [0, low - 6],
             [{"type": "BoxCollider2D", "isTrigger": True, "size": [inner, 20]}]),
        node("pos_lose", 5, [inner - 20, 0], [0, s["lose"]]),
        node("pos_left", 5, [0, 0], [-s["reach"], 600]),
        node("pos_right", 5, [0, 0], [s["reach"], 600]),
    ]
    return {
        "name": "tra_cpShape%d" % k,
        "layer": 5,
        "//": "Container shape %d (%s), written by tools/artgen/gen_shape_templates.py; the picture is "
              "drawn from these outlines." % (k, s["name"]),
        "rect": {"size": [0, 0], "pos": [0, TEMPLATE_Y]},
        "children": children,
    }


def main():
    root = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "UIPrefabs", "MainGame")
    for k, s in shapes().items():
        with open(os.path.join(root, "tra_cpShape%d.json" % k), "w") as f:
            json.dump(template(k, s), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
