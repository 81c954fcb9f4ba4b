// The page of the frame-rate benchmark (pile.html): the endless game with a 100-fruit pile, run
// by the browser's frame callback like the game itself. `make bench-web` opens it in headless
// Chromium and counts frames; the desktop's frame time of the same scene is bench_pile_draw.
#include "bench/pile/PileScene.h"
#include "engine/app/Shell.h"

int main() {
    // Kept for the page's life: the frame callback runs after main() has unwound.
    auto* scene = new pile::Scene(pile::Build("/assets", {}, 450, 800));
    if (!scene->game) return 1;
    eng::ShellDef def;
    def.title = "Pomelade pile";
    return eng::RunShell(*scene->runtime, def);
}
