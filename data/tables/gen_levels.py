#!/usr/bin/env python3
"""Generates levels.json, the 300 check points of the level table.

    python3 data/tables/gen_levels.py            # rewrites data/tables/levels.json
    python3 data/tables/gen_levels.py --table    # prints a summary table instead
    python3 data/tables/gen_levels.py --check    # fails when levels.json is not what this writes

The build does not run this script; levels.json is committed. Edit the curve here, run it, commit both.
The curve is described in README.md next to this file.

The first ten check points teach and are written out; their drops come from a simulator that plays
each many times with perfect merging (every two fruits of one level merge at once, an unlimited
container) and the game's own rules for the next fruit (weights 9:8:7:6:5 for levels 1..5, capped by
the highest level merged so far + 1, the cap lowered again when a goal fruit of the cap's level is
counted and more are still wanted), times a generous slack.

From check point 11 on, the goals and drops come from how the game's own bot really plays them:
bot_drops.csv (written by tools/levelcurve/calibrate.py) holds, for many goal sets in each shape, the
drops the skilled, the blind and the column bot needed under 24 seeds. A check point's drops are
what the skilled bot needs in its target share of games (85 % at check point 11, falling ever more
gently to 45 % at 300), and its goals and shape are chosen among those of its stage that a blind
player (the blind bot) wins in no more than 1 game in 10 with those drops. Everything is
deterministic: the same script and file always write the same table.
"""
import csv
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
COUNT = 300
DRAW_WEIGHTS = [9, 8, 7, 6, 5]  # levels 1..5; nothing larger is ever drawn
TRIALS = 400

# Container shapes (Level_map): name, step factor for the teaching levels, first check point it may
# appear on from 11 (narrow shapes come late).
SHAPES = {
    1: ("classic box", 1.00, 11),
    2: ("wide tub", 1.00, 11),
    3: ("bowl", 1.00, None),    # fruits roll together: a blind player merges as well as anyone
    4: ("funnel", 0.95, None),  # the same
    5: ("split basin", 1.05, 11),
    6: ("staircase", 1.05, 11),
    7: ("narrow tower", 1.15, 101),
    8: ("hourglass", 1.15, 131),
}

# Stages from check point 11: (first check point, largest goal levels of that stage).
STAGES = [(11, (5,)), (31, (6,)), (61, (6, 7)), (91, (7,)), (151, (7, 8)), (181, (7, 8)), (211, (8, 9)), (241, (9,)), (251, (9, 10))]
BLIND_LIMIT = 0.10   # the most a blind player may win of a check point
CURVE_SEEDS = 6      # the level curve plays seeds 1..6: each check point is won under one of them
CHOICES = 8          # goal sets a stage rotates through (the ones a blind player does worst at)
REPEAT_GAP = 6       # a goal set in a shape comes back only after this many others, if it can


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


def target_rate(n):
    """The share of games the skilled bot wins: 85 % at check point 11, falling ever more gently to
    45 % at 300 (60 % at 150). Every check point is also won under one of the curve's seeds, which
    keeps the measured share of the last ones near 55 %."""
    return 0.45 + 0.40 * ((COUNT - n) / (COUNT - 11)) ** 1.5


def read_bot_drops(path=os.path.join(HERE, "bot_drops.csv")):
    """{(goals, shape): {style: [drops per seed or None]}}"""
    out = {}
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.reader(f):
            if not row or row[0].startswith("#"):
                continue
            out.setdefault((row[0], int(row[1])), {})[row[2]] = [None if v == "-" else int(v) for v in row[3:]]
    return out


def allowance(skilled, rate):
    """Drops with which the skilled bot wins `rate` of its games, and at least one of the curve's."""
    runs = sorted(d for d in skilled if d is not None)
    need = max(1, math.ceil(rate * len(skilled)))
    steps = runs[min(need, len(runs)) - 1]
    best_curve = min((d for d in skilled[:CURVE_SEEDS] if d is not None), default=steps)
    return max(steps, best_curve, 10)


def win_rate(drops, steps):
    return sum(1 for d in drops if d is not None and d <= steps) / len(drops)


def parse_goals(text):
    p = [int(v) for v in text.split(",")]
    return [(p[i], p[i + 1]) for i in range(0, len(p), 2)]


def teaching_row(n):
    """The first ten: one new idea at a time, generous drops."""
    fixed = {
        1: [(3, 2)], 2: [(3, 3)], 3: [(4, 1)], 4: [(4, 2)], 5: [(4, 1), (3, 2)],
        6: [(5, 1)], 7: [(4, 2), (3, 2)], 8: [(4, 3)], 9: [(5, 1), (3, 2)], 10: [(5, 2)],
    }
    # The bowl and the funnel, where fruits roll together, are met while learning.
    shape = {7: 3, 9: 4}.get(n, 1)
    goals = fixed[n]
    ideal = ideal_drops(goals, seed=n)
    base = 2.4 - 0.75 * ((n - 1) / 59) ** 0.7
    base *= 0.95 if n == 10 else 1.10
    steps = int(math.ceil(ideal * base * SHAPES[shape][1] / 5.0)) * 5
    return goals, shape, max(steps, 10), ideal


def stage_of(n):
    levels = STAGES[0][1]
    for first, value in STAGES:
        if n >= first:
            levels = value
    return levels


def choose(n, bots, recent):
    """Goals and shape of check point n: among its stage's goal sets, the ones a blind player does
    worst at with the drops the skilled bot needs, taken in turn, none twice in a short stretch."""
    rate = target_rate(n)
    scored = []
    for (goals, shape), drops in bots.items():
        first = SHAPES[shape][2]
        if first is None or n < first or parse_goals(goals)[0][0] not in stage_of(n):
            continue
        steps = allowance(drops["skilled"], rate)
        blind = win_rate(drops["blind"], steps)
        column = win_rate(drops["column"], steps)
        scored.append((blind > BLIND_LIMIT, blind + column, goals, shape, steps))
    scored.sort()
    pool = [c for c in scored if not c[0]][:CHOICES] or scored[:1]
    start = mix(n) % len(pool)
    turn = pool[start:] + pool[:start]
    pick = min(turn, key=lambda c: recent.count((c[2], c[3])))  # the first one least used lately
    return parse_goals(pick[2]), pick[3], pick[4]


def mix(n):
    h = (n * 2654435761) & 0xFFFFFFFF
    h ^= h >> 15
    return (h * 2246822519) & 0xFFFFFFFF


def build_rows(with_ideal=False):
    bots = read_bot_drops()
    rows, recent = [], []
    for n in range(1, COUNT + 1):
        if n <= 10:
            goals, shape, steps, ideal = teaching_row(n)
            measured = None
        else:
            goals, shape, steps = choose(n, bots, recent[-REPEAT_GAP:])
            ideal = ideal_drops(goals, seed=n) if with_ideal else None
            measured = bots[(",".join(f"{lv},{c}" for lv, c in goals), shape)]
        previous = (",".join(f"{lv},{c}" for lv, c in goals), shape)
        recent.append(previous)
        rows.append({
            "List": n,
            "ID": n,
            "Success_condition": previous[0],
            "Level_map": shape,
            "Level_step": steps,
            "_ideal": ideal,
            "_rates": {k: win_rate(v, steps) for k, v in measured.items()} if measured else None,
        })
    return rows


def render(rows):
    doc_rows = [{k: v for k, v in row.items() if not k.startswith("_")} for row in rows]
    comment = [
        "The 300 check points. Generated by gen_levels.py (see README.md for the curve); edit the script, not this file.",
        "Success_condition: fruit level,count pairs; Level_map: container shape 1-8; Level_step: drops allowed.",
    ]
    text = "{\n"
    text += '  "_comment": ' + json.dumps(comment, ensure_ascii=False) + ",\n"
    text += '  "table": "LevelData",\n'
    text += '  "rows": [\n'
    text += ",\n".join("    " + json.dumps(row, ensure_ascii=False) for row in doc_rows)
    text += "\n  ]\n}\n"
    return text


def main():
    rows = build_rows(with_ideal="--table" in sys.argv)
    path = os.path.join(HERE, "levels.json")
    if "--table" in sys.argv:
        # Per check point, and per stretch of fifty, the win rates measured in bot_drops.csv.
        spans = {}
        for row in rows:
            rates = row["_rates"]
            line = (f'{row["List"]:4} {row["Success_condition"]:14} {SHAPES[row["Level_map"]][0]:12} '
                    f'steps {row["Level_step"]:4} ideal {row["_ideal"]:4} ratio {row["Level_step"] / row["_ideal"]:.2f}')
            if rates:
                line += "  " + " ".join(f"{k} {100 * v:3.0f} %" for k, v in rates.items())
                span = spans.setdefault((row["List"] - 1) // 50, {})
                for k, v in rates.items():
                    span.setdefault(k, []).append(v)
            print(line)
        for span, rates in sorted(spans.items()):
            print(f"{max(11, span * 50 + 1):4}-{span * 50 + 50:3}: " +
                  " ".join(f"{k} {100 * sum(v) / len(v):3.0f} %" for k, v in rates.items()))
        return
    text = render(rows)
    if "--check" in sys.argv:
        with open(path, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit(f"gen_levels: {path} is not what gen_levels.py writes; run it and commit both")
        print(f"{path}: {len(rows)} check points, as generated")
        return
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    print(f"wrote {path}: {len(rows)} check points")


if __name__ == "__main__":
    main()
