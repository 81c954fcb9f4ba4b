#pragma once
// The pomelade program of the build a benchmark belongs to: the first one in this program's folder
// or a folder above it (the build folder holds it, one above bench/).
#include <cstdio>
#include <filesystem>

#include "engine/app/Platform.h"

/// The program's path, or empty after a line on stderr naming `bench` and where it looked.
inline std::filesystem::path FindGameProgram(const char* bench) {
    namespace fs = std::filesystem;
    for (fs::path dir = eng::ExecutableDir(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (fs::exists(dir / "pomelade") && !fs::is_directory(dir / "pomelade")) return dir / "pomelade";
    std::fprintf(stderr, "%s: no pomelade program above %s\n", bench, eng::ExecutableDir().c_str());
    return {};
}
