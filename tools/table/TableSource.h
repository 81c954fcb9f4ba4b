#pragma once
// The readable sources of the data table file: every *.json of a folder, each one table.
//
//   { "table": "LevelData" | "language", "rows": [ { field: value, ... }, ... ] }
//
// Members whose names begin with "_" are comments and are ignored, at the top and in rows. Files are
// read in the order of their names; rows keep their order. Anything else is an error with the file,
// the row and what is wrong, and nothing is built.
#include <filesystem>
#include <string>
#include <vector>

#include "game/data/Table.h"

/// Container shapes the game has (Level_map 1..kShapeCount).
inline constexpr int kShapeCount = 8;
/// Fruit levels a goal may ask for: level 1 is never made by a merge, 11 is the largest.
inline constexpr int kMinGoalLevel = 2;
inline constexpr int kMaxGoalLevel = 11;

struct TableSources {
    Table table;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

/// Reads and checks every *.json directly in `dir`.
TableSources LoadTableSources(const std::filesystem::path& dir);

/// One goal of a level: make `count` fruits of `level`.
struct LevelGoal {
    int level = 0;
    int count = 0;
};

/// Splits a Success_condition ("5,2,7,1") into goals. Returns false with `error` set when it is not
/// whole pairs of integers with a goal level in range and a count of at least 1.
bool ParseSuccessCondition(const std::string& text, std::vector<LevelGoal>& goals, std::string& error);
