#!/usr/bin/env python3
"""Generates levels.json, the 300 check points of the level table.

    python3 data/tables/gen_levels.py            # rewrites data/tables/levels.json
    python3 data/tables/gen_levels.py --table    # prints a summary table instead

The build does not run this script; levels.json is committed. Edit the curve here, run it, commit both.
The curve is described in README.md next to this file.

How the number of drops is found: a simulator plays each level many times with perfect merging
(every two fruits of one level merge at once, an unlimited container) and the game's own rules for
the next fruit (weights 9:8:7:6:5 for levels 1..5, capped by the highest level merged so far + 1,
the cap lowered again when a goal fruit of the cap's level is counted and more are still wanted).
The drops such a perfect player needs in 4 games out of 5 are the level's "ideal"; the level gives
that ideal times a slack that is generous at the start and tightens slowly, and more for the
awkward container shapes. Everything is deterministic: the same script always writes the same file.
"""
import json
import math
import os
import sys

COUNT = 300
MAX_GOAL_LEVEL = 10
DRAW_WEIGHTS = [9, 8, 7, 6, 5]  # levels 1..5; nothing larger is ever drawn
TRIALS = 400

# Container shapes (Level_map). name, first check point that uses it, step factor, largest goal level
# it is given (narrow shapes cannot hold the biggest fruits).
SHAPES = {
    1: ("classic box", 1, 1.00, 10),
    2: ("wide tub", 11, 1.00, 10),
    3: ("bowl", 21, 1.00, 10),
    4: ("funnel", 31, 0.95, 10),
    5: ("split basin", 51, 1.05, 9),
    6: ("staircase", 71, 1.05, 9),
    7: ("narrow tower", 101, 1.15, 8),
    8: ("hourglass", 131, 1.15, 8),
}

# Largest goal level by check point: (first check point, level).
TOP_LEVEL = [(1, 3), (3, 4), (6, 5), (41, 6), (91, 7), (151, 8), (211, 9), (261, 10)]


class Rng:
    """splitmix64: small, fast and the same on every Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n


def draw(rng, cap):
    n = max(1, min(cap, len(DRAW_WEIGHTS)))
    r = rng.below(sum(DRAW_WEIGHTS[:n])) + 1
    for i in range(n):
        if DRAW_WEIGHTS[i] >= r:
            return i + 1
        r -= DRAW_WEIGHTS[i]
    return 1


def perfect_drops(goals, rng, limit=2000):
    """Drops a perfect merger needs to reach every goal in one game."""
    left = dict(goals)
    pile = [0] * 13  # fruits per level; perfect merging keeps at most one of each
    cap = 1
    drops = 0
    while any(v > 0 for v in left.values()):
        if drops >= limit:
            return limit
        drops += 1
        level = draw(rng, cap)
        pile[level] += 1
        while level < 11 and pile[level] >= 2:
            pile[level] -= 2
            if level == cap:
                cap += 1
            level += 1
            if left.get(level, 0) > 0:
                left[level] -= 1
                if left[level] > 0 and cap == level:
                    cap -= 1
                continue  # the goal fruit flies away; nothing is left to merge at this level
            pile[level] += 1
    return drops


def ideal_drops(goals, seed):
    rng = Rng(seed)
    runs = sorted(perfect_drops(goals, rng) for _ in range(TRIALS))
    return runs[int(len(runs) * 0.8)]


def top_level(n):
    level = TOP_LEVEL[0][1]
    for first, value in TOP_LEVEL:
        if n >= first:
            level = value
    return level


def role(n):
    """Place in each block of ten: 1 breather, 2-4 easy, 5-8 normal, 9 hard, 10 boss."""
    k = (n - 1) % 10 + 1
    if k == 1:
        return "breather"
    if k <= 4:
        return "easy"
    if k <= 8:
        return "normal"
    if k == 9:
        return "hard"
    return "boss"


def shape_for(n, main_level, h):
    if n <= 10:
        return 1
    open_shapes = [s for s, (_, first, _, biggest) in SHAPES.items() if first <= n and main_level <= biggest]
    # A shape is introduced on the first check point it is open, on an easy level of its block.
    for s, (_, first, _, biggest) in SHAPES.items():
        if first == n and main_level <= biggest:
            return s
    return open_shapes[h % len(open_shapes)]


def goals_for(n, h):
    """The goals as a list of (level, count), largest level first."""
    # The first ten are written out: one new idea at a time.
    fixed = {
        1: [(3, 2)], 2: [(3, 3)], 3: [(4, 1)], 4: [(4, 2)], 5: [(4, 1), (3, 2)],
        6: [(5, 1)], 7: [(4, 2), (3, 2)], 8: [(4, 3)], 9: [(5, 1), (3, 2)], 10: [(5, 2)],
    }
    if n in fixed:
        return fixed[n]
    top = top_level(n)
    r = role(n)
    main = top if r in ("hard", "boss") or (r == "normal" and h % 3 == 0) else top - 1
    if r == "breather":
        main = max(3, top - 2 + (h % 2))
    main = min(main, MAX_GOAL_LEVEL)
    # Small goals are asked in pairs or threes; big ones once (or twice for a boss).
    if main <= 4:
        main_count = 2 + (h % 2)
    elif main <= 6:
        main_count = 1 + (1 if r in ("hard", "boss") or h % 4 == 0 else 0)
    else:
        main_count = 2 if r == "boss" and main <= 8 else 1
    goals = [(main, main_count)]

    # Side goals: none at first, one from check point 11, up to two from 61.
    sides = 0
    if n > 10:
        sides = 1 if r != "breather" else (h % 2)
    if n > 60 and r in ("hard", "boss", "normal") and h % 3 != 1:
        sides = 2
    # Next to a level 9 or 10 goal the side goals stay small, or a level would take hundreds of drops.
    big = main >= 9
    level = main - 1 - (h % 2) - (1 if big else 0)
    for i in range(sides):
        if level < 2:
            break
        count = 1 + ((h >> (3 + i)) % (2 if big else 3))
        goals.append((level, count))
        level -= 1 + ((h >> (5 + i)) % 2)
    return goals


def slack(n, r, shape, main_level):
    # 2.4 at the start, 1.65 at check point 60, then straight down to 1.5 at 300; a level-9 or
    # level-10 goal, which fills the container fast, gets 4 % more. Measured with the game's bot
    # (make level-curve): its win rate then falls from about 100 % at 60 to about 60 % at 300
    # without a step where the big goals begin.
    if n <= 60:
        base = 2.4 - 0.75 * ((n - 1) / 59) ** 0.7
    else:
        base = 1.65 - 0.15 * (n - 60) / (COUNT - 60)
    if main_level >= 9:
        base *= 1.04
    base *= {"breather": 1.10, "easy": 1.04, "normal": 1.0, "hard": 0.97, "boss": 0.95}[r]
    return base * SHAPES[shape][2]


def mix(n):
    h = (n * 2654435761) & 0xFFFFFFFF
    h ^= h >> 15
    return (h * 2246822519) & 0xFFFFFFFF


def build_rows():
    rows = []
    for n in range(1, COUNT + 1):
        h = mix(n)
        goals = goals_for(n, h)
        shape = shape_for(n, goals[0][0], h >> 8)
        r = role(n) if n > 10 else ("boss" if n == 10 else "breather")
        ideal = ideal_drops(goals, seed=n)
        steps = int(math.ceil(ideal * slack(n, r, shape, goals[0][0]) / 5.0)) * 5
        rows.append({
            "List": n,
            "ID": n,
            "Success_condition": ",".join(f"{level},{count}" for level, count in goals),
            "Level_map": shape,
            "Level_step": max(steps, 10),
            "_ideal": ideal,
        })
    return rows


def main():
    rows = build_rows()
    if "--table" in sys.argv:
        for row in rows:
            print(f'{row["List"]:4} {row["Success_condition"]:14} shape {row["Level_map"]} '
                  f'steps {row["Level_step"]:4} ideal {row["_ideal"]:4} ratio {row["Level_step"] / row["_ideal"]:.2f}')
        return
    for row in rows:
        del row["_ideal"]
    doc = {
        "_comment": [
            "The 300 check points. Generated by gen_levels.py (see README.md for the curve); edit the script, not this file.",
            "Success_condition: fruit level,count pairs; Level_map: container shape 1-8; Level_step: drops allowed.",
        ],
        "table": "LevelData",
        "rows": rows,
    }
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "levels.json")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("{\n")
        out.write('  "_comment": ' + json.dumps(doc["_comment"], ensure_ascii=False) + ",\n")
        out.write('  "table": "LevelData",\n')
        out.write('  "rows": [\n')
        out.write(",\n".join("    " + json.dumps(row, ensure_ascii=False) for row in rows))
        out.write("\n  ]\n}\n")
    print(f"wrote {path}: {len(rows)} check points")


if __name__ == "__main__":
    main()
