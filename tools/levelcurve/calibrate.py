#!/usr/bin/env python3
"""Measures how many drops the game's bot needs for goal sets in container shapes, in each style.

    python3 tools/levelcurve/calibrate.py --game build/pomelade --assets build/assets \
        --goals 6,2,5,2 --goals 7,1,5,2 --shapes 1,2,6 --seeds 1-24 [--jobs 4] [--out data/tables/bot_drops.csv]

Every goal set is played in every shape under every seed by the skilled, the blind and the column
bot, first with an allowance no game reaches, so a game ends only when the goals are made or when
the pile reaches the line (written as "-"). A bot drops on while the last merges settle, so that
count runs a drop or more high: each game is then played again with one drop less until it is lost,
and the fewest drops that still won are written. The level table's generator
(data/tables/gen_levels.py) reads the file to give each check point its allowance and to keep the
goal sets a blind player wins. A game's drops do not depend on the check point's number or its
allowance: the same seed plays the same game.

Rows already in --out are kept; measured rows replace those of the same goals, shape and style.
"""
import argparse
import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

STYLES = ("skilled", "blind", "column")
UNREACHED = 9999  # the allowance of the measuring table: no game lasts that long


def seed_range(text):
    first, _, last = text.partition("-")
    return list(range(int(first), int(last or first) + 1))


ROWS = 300  # check points in a table


def make_assets(work, game_assets, table_tool, tables, levels):
    """A resource root like the game's whose check points are `levels`: (goals, shape, drops)."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    src = os.path.join(work, "tables")
    shutil.copytree(tables, src)
    rows = [{"List": n, "ID": n, "Success_condition": levels[(n - 1) % len(levels)][0],
             "Level_map": levels[(n - 1) % len(levels)][1], "Level_step": levels[(n - 1) % len(levels)][2]}
            for n in range(1, ROWS + 1)]
    with open(os.path.join(src, "levels.json"), "w", encoding="utf-8") as out:
        json.dump({"table": "LevelData", "rows": rows}, out)
    assets = os.path.join(work, "assets")
    os.makedirs(assets)
    for name in os.listdir(game_assets):
        if name != "Config.bytes":
            os.symlink(os.path.abspath(os.path.join(game_assets, name)), os.path.join(assets, name))
    subprocess.run([table_tool, "build", src, os.path.join(assets, "Config.bytes")], check=True,
                   stdout=subprocess.DEVNULL)
    return assets


def play(game, assets, work, check_point, seed, style):
    """The game's result and drops left, or None when it did not report."""
    folder = tempfile.mkdtemp(dir=work)
    report = os.path.join(folder, "report.json")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy")
    subprocess.run([game, "--headless", "--assets", assets, "--checkpoint", str(check_point), "--autoplay", "1",
                    "--seed", str(seed), "--report", report, "--data-dir", folder, "--bot-style", style,
                    "--autoplay-frames", "400000"],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900, check=False)
    try:
        with open(report, encoding="utf-8") as f:
            result = json.load(f)["games"][0]
        return result["result"] == "win", result["steps_left"]
    except (OSError, ValueError, KeyError, IndexError):
        return None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def play_all(args, work, jobs):
    """Plays jobs [(goals, shape, drops, seed, style)], ROWS at a time; their results in order."""
    results = []
    for start in range(0, len(jobs), ROWS):
        batch = jobs[start:start + ROWS]
        folder = os.path.join(work, "round")
        assets = make_assets(folder, args.assets, args.table_tool, args.tables, [j[:3] for j in batch])
        with ThreadPoolExecutor(args.jobs) as pool:
            results += list(pool.map(lambda k: play(args.game, assets, folder, k + 1, batch[k][3], batch[k][4]),
                                     range(len(batch))))
        print(f"calibrate: {start + len(batch)} of {len(jobs)} games", file=sys.stderr)
    return results


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--game", default=os.path.join(root, "build", "pomelade"))
    ap.add_argument("--assets", default=os.path.join(root, "build", "assets"))
    ap.add_argument("--table-tool", default=os.path.join(root, "build", "pomelade-table"))
    ap.add_argument("--tables", default=os.path.join(root, "data", "tables"))
    ap.add_argument("--goals", action="append", required=True, help="a goal set such as 6,2,5,2 (repeat)")
    ap.add_argument("--shapes", default="1,2,3,4,5,6,7,8")
    ap.add_argument("--seeds", default="1-24", type=seed_range)
    ap.add_argument("--jobs", default=4, type=int, help="games at a time (at most the machine's cores)")
    ap.add_argument("--out", default=os.path.join(root, "data", "tables", "bot_drops.csv"))
    args = ap.parse_args()
    if not 1 <= args.jobs <= (os.cpu_count() or 1):
        sys.exit(f"calibrate: --jobs must be 1 to {os.cpu_count() or 1}")
    pairs = [(g, int(s)) for g in args.goals for s in args.shapes.split(",")]
    games = [(goals, shape, seed, style) for goals, shape in pairs for style in STYLES for seed in args.seeds]
    work = tempfile.mkdtemp(prefix="pomelade-calibrate-")
    try:
        # Unlimited drops: won, and with how many, or lost at the line.
        first = play_all(args, work, [(g, s, UNREACHED, seed, style) for g, s, seed, style in games])
        if any(r is None for r in first):
            sys.exit("calibrate: some games did not report; is --game a build of pomelade?")
        best = [UNREACHED - left if won else None for won, left in first]
        # Then one drop less each time, while the game is still won.
        trying = [i for i, b in enumerate(best) if b is not None and b > 1]
        while trying:
            results = play_all(args, work, [games[i][:2] + (best[i] - 1,) + games[i][2:] for i in trying])
            still = []
            for i, r in zip(trying, results):
                if r and r[0]:
                    best[i] -= 1
                    if best[i] > 1:
                        still.append(i)
            trying = still
    finally:
        shutil.rmtree(work, ignore_errors=True)
    measured = {}
    for (goals, shape, _, style), d in zip(games, best):
        measured.setdefault((goals, shape, style), []).append("-" if d is None else str(d))
    rows = {}
    if os.path.exists(args.out):
        with open(args.out, newline="", encoding="utf-8") as f:
            for row in csv.reader(f):
                if row and not row[0].startswith("#"):
                    rows[(row[0], int(row[1]), row[2])] = row[3:]
    rows.update(measured)
    with open(args.out, "w", newline="", encoding="utf-8") as f:
        f.write("# Drops the game's bot needed per goal set, shape and style, one column per seed "
                f"({args.seeds[0]}-{args.seeds[-1]}); - : the pile reached the line first. "
                "Written by tools/levelcurve/calibrate.py.\n")
        w = csv.writer(f, lineterminator="\n")
        for key in sorted(rows, key=lambda k: ([int(x) for x in k[0].split(",")], k[1], STYLES.index(k[2]))):
            w.writerow([key[0], key[1], key[2]] + rows[key])
    print(f"calibrate: {len(measured)} rows measured, {len(rows)} in {args.out}")


if __name__ == "__main__":
    main()
