#!/usr/bin/env python3
"""Writes the level map window's layout, assets/UIPrefabs/CheckPoint/Panel_MapCheckPoint.json:

    python3 tools/artgen/gen_map_template.py

The window holds a vertical scroll view (srv_map) whose content (srv_cont) receives one copy of
the page template "tra_map" per 27 check points, the first page at the bottom. A page is 7722
units tall; its 27 slots (children of "pane_levemap/tra_lvl", check point 1 of the page lowest)
sit on a winding path of stepping stones, with four sets of scenery ("tra_scene0".."tra_scene3")
of which the window keeps the one of the page's stretch of the map. The sprites come from the
atlas "Map" that pomelade_artgen draws. The build does not run this script; the layout is committed.
"""
import json
import math
import os

PAGE_H = 7722
SLOTS = 27
FIRST_Y = 260
STEP_Y = 280
STONES = 3


def slot_pos(k):
    return [round(210 * math.sin(k * 0.75), 1), FIRST_Y + k * STEP_Y]


def rect(size, pos, anchor=None, pivot=None):
    r = {"size": size, "pos": pos}
    if anchor:
        r["anchorMin"], r["anchorMax"] = anchor, anchor
    if pivot:
        r["pivot"] = pivot
    return r


def image(sprite=None, color=None, raycast=False, preserve=False):
    c = {"type": "Image", "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    if preserve:
        c["preserveAspect"] = True
    return c


def text(size, color="#4A2418FF"):
    return {"type": "Text", "fontSize": size, "color": color, "alignment": "MiddleCenter", "raycastTarget": False,
            "horizontalOverflow": "Overflow", "verticalOverflow": "Overflow", "fontStyle": "Bold"}


def fitted_text(size, color="#4A2418FF"):
    """A one-line label that shrinks (down to half its size) to fit its box."""
    t = text(size, color)
    t.update({"horizontalOverflow": "Wrap", "verticalOverflow": "Truncate", "resizeTextForBestFit": True,
              "resizeTextMinSize": size // 2, "resizeTextMaxSize": size})
    return t


def node(name, r, components=(), children=(), active=True):
    n = {"name": name, "layer": 5, "rect": r}
    if not active:
        n["active"] = False
    if components:
        n["components"] = list(components)
    if children:
        n["children"] = list(children)
    return n


BOTTOM = [0.5, 0]


def band():
    """A layer as wide as the window (the ground reaches the sides of a wide window) and one page tall."""
    return {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, PAGE_H], "pos": [0, 0]}


def slot(k):
    return node(str(k + 1), rect([120, 120], slot_pos(k), BOTTOM),
                [image("Atlas/Map:slot", raycast=True), {"type": "Button"}],
                [node("img_curCP", rect([190, 190], [0, 0]), [image("Atlas/Map:cur")], active=False),
                 # Three digits shrink to stay clear of the slot's rim and of the tick below them.
                 node("txt_lvl", rect([88, 48], [0, 10]), [fitted_text(40)]),
                 node("img_finish", rect([50, 50], [42, -42]), [image("Atlas/Map:tick")], active=False),
                 node("img_lock", rect([70, 78], [0, 2]), [image("Atlas/Map:lock")], active=False)])


def stones():
    """Three stones between two slots, and three from the page's last slot to the next page's first."""
    out = []
    for k in range(SLOTS):
        a = slot_pos(k)
        b = slot_pos(k + 1) if k + 1 < SLOTS else [slot_pos(0)[0], slot_pos(0)[1] + PAGE_H]
        for s in range(1, STONES + 1):
            t = s / (STONES + 1)
            # a gentle bow between two slots
            x = a[0] + (b[0] - a[0]) * t + 30 * math.sin(t * math.pi) * (1 if k % 2 else -1)
            y = a[1] + (b[1] - a[1]) * t
            out.append(node("stone", rect([40, 29], [round(x, 1), round(y, 1)], BOTTOM), [image("Atlas/Map:stone")]))
    return out


SCENES = [
    # meadow, autumn wood, beach, snow
    ["tree", "bush", "flower_pink", "flower_blue", "rock"],
    ["tree_autumn", "pine", "bush", "rock", "flower_pink"],
    ["palm", "shell", "rock", "bush", "shell"],
    ["pine_snow", "bush_snow", "rock", "pine_snow", "bush_snow"],
]
SIZES = {"tree": [150, 190], "tree_autumn": [150, 190], "pine": [150, 190], "pine_snow": [150, 190],
         "bush": [130, 84], "bush_snow": [130, 84], "rock": [110, 74], "flower_pink": [60, 80],
         "flower_blue": [60, 80], "palm": [170, 200], "shell": [70, 60]}


def scene(i, kinds):
    out = []
    n = 0
    for k in range(SLOTS):
        sx, sy = slot_pos(k)
        # scenery on the side of the map away from the path, two to a slot
        side = -1 if sx > 0 else 1
        for j in range(2):
            kind = kinds[(k * 2 + j + i) % len(kinds)]
            x = side * (250 + 60 * ((k + j) % 2)) + (-40 if j else 30)
            x = max(-320, min(320, x))
            y = sy + (j * 130) - 40
            out.append(node(kind, rect(SIZES[kind], [x, y], BOTTOM), [image("Atlas/Map:" + kind)]))
            n += 1
    return node("tra_scene%d" % i, band(), children=out)


def page():
    return node("tra_map", band(),
                [image(color="#BDE8A8FF")],
                [*(scene(i, k) for i, k in enumerate(SCENES)),
                 node("tra_path", band(), children=stones()),
                 node("pane_levemap", band(),
                      children=[node("tra_lvl", band(),
                                     children=[slot(k) for k in range(SLOTS)])])],
                active=False)


def round_button(name, r, colour, icon, rotation=0):
    ic = node("img_icon", rect([70, 70], [0, 4]), [image("Atlas/UI:" + icon)])
    if rotation:
        ic["rect"]["rotation"] = rotation
    return node(name, r, [image("Atlas/UI:btn_round_" + colour, raycast=True), {"type": "Button"}], [ic])


def window():
    stretch = {"stretch": [0, 0, 0, 0]}
    return {
        "name": "Panel_MapCheckPoint",
        "layer": 5,
        "//": "The level map, written by tools/artgen/gen_map_template.py.",
        "rect": stretch,
        "components": [{"type": "Canvas", "overrideSorting": True, "sortingOrder": 0}, {"type": "GraphicRaycaster"}],
        "children": [
            node("srv_map", {"stretch": [0, 0, 0, 0]},
                 [image(color="#9ED58AFF", raycast=True), {"type": "RectMask2D"},
                  {"type": "ScrollRect", "content": "srv_cont", "vertical": True, "horizontal": False,
                   "movementType": "Clamped", "scrollSensitivity": 120}],
                 [node("srv_cont", band(),
                       children=[page()])]),
            node("img_hand", rect([120, 130], [0, 0]), [image("Atlas/Map:hand")], active=False),
            round_button("btn_top", rect([110, 110], [0, -120], [0.5, 1]), "blue", "icon_arrow_left", -90),
            round_button("btn_buttom", rect([110, 110], [0, 120], [0.5, 0]), "blue", "icon_arrow_left", 90),
            node("img_title", rect([470, 130], [0, -80], [0.5, 1]), [image("Atlas/UI:ribbon")],
                 [node("txt_title", rect([330, 60], [0, 10]),
                       [dict(text(40, "#FFFFFFFF"), resizeTextForBestFit=True, resizeTextMinSize=20, resizeTextMaxSize=40,
                             horizontalOverflow="Wrap"),
                        {"type": "LocalizationText", "key": "Choose a level"}])]),
            node("txt_allPassed", rect([600, 60], [0, -170], [0.5, 1]),
                 [text(38, "#7A3B14FF"), {"type": "LocalizationText", "key": "Every level passed!"}], active=False),
            round_button("btn_close", rect([100, 100], [-70, -80], [1, 1]), "pink", "icon_close"),
        ],
    }


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "UIPrefabs", "CheckPoint")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "Panel_MapCheckPoint.json"), "w") as f:
        json.dump(window(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
