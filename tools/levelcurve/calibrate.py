#!/usr/bin/env python3
"""Measures how many drops the game's bot needs for goal sets in container shapes, in each style.

    python3 tools/levelcurve/calibrate.py --game build/pomelade --assets build/assets \
        --goals 6,2,5,2 --goals 7,1,5,2 --shapes 1,2,6 --seeds 1-24 [--jobs 4] [--out data/tables/bot_drops.csv]

Every goal set is played in every shape under every seed by the skilled, the blind and the column
bot, with an allowance no game reaches, so a game ends only when the goals are made (the drops it
took are written) or when the pile reaches the line (written as "-"). The level table's generator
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


def make_assets(work, game_assets, table_tool, tables, pairs):
    """A resource root like the game's with a level table of the measured pairs."""
    src = os.path.join(work, "tables")
    shutil.copytree(tables, src)
    rows = [{"List": n, "ID": n, "Success_condition": pairs[(n - 1) % len(pairs)][0],
             "Level_map": pairs[(n - 1) % len(pairs)][1], "Level_step": UNREACHED}
            for n in range(1, max(300, len(pairs)) + 1)]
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
    """Drops the bot needed to make the goals, or None when the pile reached the line first."""
    folder = tempfile.mkdtemp(dir=work)
    report = os.path.join(folder, "report.json")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy")
    subprocess.run([game, "--headless", "--assets", assets, "--checkpoint", str(check_point), "--autoplay", "1",
                    "--seed", str(seed), "--report", report, "--data-dir", folder, "--bot-style", style,
                    "--autoplay-frames", "400000"],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900, check=False)
    with open(report, encoding="utf-8") as f:
        result = json.load(f)["games"][0]
    shutil.rmtree(folder, ignore_errors=True)
    return UNREACHED - result["steps_left"] if result["result"] == "win" else None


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
    ap.add_argument("--jobs", default=4, type=int, help="games at a time (at most 6: the machine is shared)")
    ap.add_argument("--out", default=os.path.join(root, "data", "tables", "bot_drops.csv"))
    args = ap.parse_args()
    if not 1 <= args.jobs <= 6:
        sys.exit("calibrate: --jobs must be 1 to 6")
    pairs = [(g, int(s)) for g in args.goals for s in args.shapes.split(",")]
    work = tempfile.mkdtemp(prefix="pomelade-calibrate-")
    try:
        assets = make_assets(work, args.assets, args.table_tool, args.tables, pairs)
        games = [(i, seed, style) for i in range(len(pairs)) for style in STYLES for seed in args.seeds]
        with ThreadPoolExecutor(args.jobs) as pool:
            drops = list(pool.map(lambda g: play(args.game, assets, work, g[0] + 1, g[1], g[2]), games))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    measured = {}
    for (i, _, style), d in zip(games, drops):
        measured.setdefault((pairs[i][0], pairs[i][1], style), []).append("-" if d is None else str(d))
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
