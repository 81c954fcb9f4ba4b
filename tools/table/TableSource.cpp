/*
 * Reads the .json table sources of one folder into a single TableSources, collecting problems as
 * messages so that one run can report many of them. LoadTableSources sorts the files and passes
 * them one at a time to a Loader, which parses the text, checks the outer members and turns the
 * elements of "rows" into level or text rows. The Loader remembers level numbers and text keys
 * from file to file, so a repeat is caught even when the two rows sit in different files. Finish
 * has to come after the last file, because only then is the full set of level numbers known.
 */
#include "tools/table/TableSource.h"

#include "game/localization/KeyTrim.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::json;

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// A member whose name starts with an underscore is a note and passes the unknown-member checks.
// ParseJson does not ask this, so the same note name twice in one object is still reported.
bool IsComment(const std::string& key) { return !key.empty() && key[0] == '_'; }

// Binary mode keeps the bytes as they are on disk. An empty file counts as read and gives an empty
// text, which ParseJson then refuses.
bool ReadText(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

/// Parses JSON and reports members given twice in one object (the parser would keep the last).
bool ParseJson(const std::string& text, json& out, std::string& error, std::vector<std::string>& duplicates) {
    // One set of names per object that is currently open, innermost last. In {"a":1,"b":{"a":2}}
    // the second "a" goes into the inner object's own set, so it is no duplicate.
    std::vector<std::set<std::string>> keys;
    json::parser_callback_t watch = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) keys.emplace_back();
        else if (event == json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
        else if (event == json::parse_event_t::key && !keys.empty() && parsed.is_string()) {
            const std::string key = parsed.get<std::string>();
            if (!keys.back().insert(key).second) duplicates.push_back(key);
        }
        // True keeps the element; false would make the parser drop it from the document.
        return true;
    };
    try {
        out = json::parse(text, watch);
    } catch (const json::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

/// Reads an int32 member; false (with a message) when it is missing or not a whole int32.
bool GetInt32(const json& row, const char* name, int32_t& value, std::string& error) {
    const auto it = row.find(name);
    if (it == row.end()) {
        error = std::string("has no ") + name;
        return false;
    }
    const json& v = *it;
    // The parser stores whole numbers without a minus sign as unsigned, so they are compared as
    // uint64_t before narrowing. 2147483648 fails here and falls through to the error below, as do
    // 5.0 (a float) and "5" (a string).
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            value = static_cast<int32_t>(u);
            return true;
        }
    } else if (v.is_number_integer()) {
        const auto s = v.get<int64_t>();
        if (s >= std::numeric_limits<int32_t>::min() && s <= std::numeric_limits<int32_t>::max()) {
            value = static_cast<int32_t>(s);
            return true;
        }
    }
    error = std::string(name) + " must be a whole number that fits in 32 bits, not " + v.dump();
    return false;
}

// Holds the position used in messages (_file and _row) and the rows seen so far. One Loader must
// serve all files of a run, or repeats across files would go unnoticed.
class Loader {
public:
    explicit Loader(TableSources& out) : _out(out) {}

    void LoadFile(const std::filesystem::path& path) {
        _file = path.filename().string();
        std::string text;
        if (!ReadText(path, text)) return Error("cannot be read");
        json doc;
        std::string parseError;
        std::vector<std::string> duplicates;
        if (!ParseJson(text, doc, parseError, duplicates)) return Error("is not valid JSON: " + parseError);
        // Duplicates are reported but do not stop the load; the rows are still checked, so their
        // errors show up in the same run.
        for (const std::string& key : duplicates) Error("gives the member " + Quote(key) + " twice in one object");
        if (!doc.is_object()) return Error("must hold one JSON object");

        for (const auto& [key, value] : doc.items()) {
            if (key != "table" && key != "rows" && !IsComment(key)) Error("has an unknown member " + Quote(key));
        }
        const auto table = doc.find("table");
        if (table == doc.end() || !table->is_string()) {
            return Error("needs a member \"table\": \"LevelData\" or \"language\"");
        }
        const auto rows = doc.find("rows");
        if (rows == doc.end() || !rows->is_array()) return Error("needs a member \"rows\" holding an array");

        const std::string name = table->get<std::string>();
        if (name != "LevelData" && name != "language") {
            return Error("names the table " + Quote(name) + "; it must be \"LevelData\" or \"language\"");
        }
        for (size_t i = 0; i < rows->size(); ++i) {
            // Rows count from 1 in messages, since 0 means that no row is being read.
            _row = i + 1;
            const json& row = (*rows)[i];
            if (!row.is_object()) {
                RowError("must be a JSON object");
                continue;
            }
            if (name == "LevelData") LevelRow(row);
            else LanguageRow(row);
        }
        // Back to 0, so that file-level errors of the next file carry no row number.
        _row = 0;
    }

    void Finish() {
        // The level map unlocks check points one after another from 1, so a missing one is a dead
        // end: the table is refused, naming the first few that have no row.
        std::set<int32_t> numbers;
        // Only stored rows count. A level row dropped for a missing or malformed member therefore
        // also shows up here as a gap, unless it had the highest number.
        for (const LevelDataDefine& row : _out.table.LevelData) numbers.insert(row.List);
        if (numbers.empty()) return;
        std::string missing;
        int count = 0;
        // With rows 1, 2 and 5 this finds 3 and 4. The highest number is present by definition, so
        // the loop stops before it.
        for (int32_t n = 1, last = *numbers.rbegin(); n < last; ++n) {
            if (numbers.count(n)) continue;
            // Every gap is counted but only the first five are named; the message ends in ", ..."
            // when there are more.
            if (count++ < 5) missing += (missing.empty() ? "" : ", ") + std::to_string(n);
        }
        if (count > 0) {
            _out.errors.push_back("LevelData: " + std::to_string(count) + " check point(s) between 1 and " +
                                  std::to_string(*numbers.rbegin()) + " have no row (" + missing +
                                  (count > 5 ? ", ..." : "") + ")");
        }
    }

private:
    // Gives "a.json: row 3: ..." inside a row and "a.json: ..." outside one. Nothing is thrown, so
    // the caller must return or continue by itself if it cannot go on.
    void Error(const std::string& message) {
        _out.errors.push_back(_file + (_row ? ": row " + std::to_string(_row) : std::string()) + ": " + message);
    }
    void RowError(const std::string& message) { Error(message); }
    void Warning(const std::string& message) {
        _out.warnings.push_back(_file + (_row ? ": row " + std::to_string(_row) : std::string()) + ": " + message);
    }

    // Works in two stages. Missing or malformed members drop the row, after all of them have been
    // reported; range errors and repeats found later are reported too, but the row is still
    // stored.
    void LevelRow(const json& row) {
        static const std::set<std::string> kKnown = {"List", "ID", "Success_condition", "Level_map", "Level_step"};
        for (const auto& [key, value] : row.items()) {
            if (!kKnown.count(key) && !IsComment(key)) RowError("has an unknown member " + Quote(key));
        }
        LevelDataDefine level;
        std::string error;
        bool ok = true;
        const auto intField = [&](const char* name, int32_t& value) {
            if (!GetInt32(row, name, value, error)) {
                RowError(error);
                ok = false;
            }
        };
        intField("List", level.List);
        intField("ID", level.ID);
        intField("Level_map", level.Level_map);
        intField("Level_step", level.Level_step);
        const auto condition = row.find("Success_condition");
        if (condition == row.end() || !condition->is_string()) {
            RowError("needs Success_condition as a text such as \"5,2\"");
            ok = false;
        } else {
            level.Success_condition = condition->get<std::string>();
            // The parsed goals are used only as a check; the row keeps the condition as its
            // original text.
            std::vector<LevelGoal> goals;
            if (!ParseSuccessCondition(level.Success_condition, goals, error)) {
                RowError("Success_condition " + Quote(level.Success_condition) + ": " + error);
                ok = false;
            }
        }
        if (!ok) return;

        const std::string where = "check point " + std::to_string(level.List);
        if (level.List < 1) RowError("List must be 1 or more, not " + std::to_string(level.List));
        if (level.Level_map < 1 || level.Level_map > kShapeCount) {
            RowError(where + ": Level_map must be a shape number from 1 to " + std::to_string(kShapeCount) +
                     ", not " + std::to_string(level.Level_map));
        }
        if (level.Level_step < 1) RowError(where + ": Level_step must be 1 or more");
        // emplace leaves an existing entry alone, so _levelRows still names the first row when a
        // number comes again.
        if (!_levelRows.emplace(level.List, _file + " row " + std::to_string(_row)).second) {
            RowError(where + " is given twice (first in " + _levelRows[level.List] + ")");
        }
        // Sets one bit per field, as a count of 5 would give 31. This is right only here, where
        // every member is known to be present.
        level.carried = (1u << LevelDataDefine::kFieldCount) - 1;
        _out.table.LevelData.push_back(std::move(level));
    }

    void LanguageRow(const json& row) {
        languageDefine text;
        for (const auto& [key, value] : row.items()) {
            if (IsComment(key)) continue;
            const auto column = std::find_if(languageDefine::kFields.begin(), languageDefine::kFields.end(),
                                             [&](const languageDefine::Column& c) { return c.name == key; });
            if (column == languageDefine::kFields.end()) {
                RowError("has an unknown member " + Quote(key));
                continue;
            }
            if (!value.is_string()) {
                RowError(key + " must be a text");
                continue;
            }
            // The column holds a pointer to a member of languageDefine, and -> binds tighter than
            // .*, so this writes the string field that belongs to the key.
            text.*column->member = value.get<std::string>();
            // The bit is the column's position in kFields: the third column sets 1 << 2 = 4. An
            // empty string sets it too, so carried tells an empty text from an absent one.
            text.carried |= 1u << (column - languageDefine::kFields.begin());
        }
        if (text.ID.empty()) return RowError("needs a non-empty ID (the text key)");
        const std::string where = "text " + Quote(text.ID);
        if (keytrim::Trim(text.ID) != text.ID) {
            return RowError(where + ": the key has spaces around it; labels trim their keys and would never find it");
        }
        if (!_textRows.emplace(text.ID, _file + " row " + std::to_string(_row)).second) {
            return RowError(where + " is given twice (first in " + _textRows[text.ID] + ")");
        }
        // Absent, empty and wrongly typed texts all end up empty here. They only warn, and the row
        // is stored all the same.
        for (const languageDefine::Column& column : languageDefine::kFields) {
            if ((text.*column.member).empty()) {
                Warning(where + " has no " + std::string(column.name) + " text");
            }
        }
        _out.table.language.push_back(std::move(text));
    }

    TableSources& _out;
    std::string _file;
    size_t _row = 0;
    std::map<int32_t, std::string> _levelRows;
    std::map<std::string, std::string> _textRows;
};
}  // namespace

// Splits at commas first, then reads the numbers in pairs: "5,2" becomes the items 5 and 2, then
// one goal of level 5 and count 2. On failure goals may already hold the pairs before the bad one,
// so use it only when the result is true.
bool ParseSuccessCondition(const std::string& text, std::vector<LevelGoal>& goals, std::string& error) {
    goals.clear();
    std::vector<int> items;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int value = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        // Catches an empty text as well as "5,2,", where start equals the length and substr
        // returns an empty item.
        if (item.empty()) {
            error = "has an empty item (a comma too many)";
            return false;
        }
        // from_chars skips no spaces and takes no plus sign, and it stops at the first odd
        // character, so " 2" and "2x" both fail. A number too big for int fails through ec; a
        // negative one passes and is left to the range checks below.
        if (ec != std::errc() || end != item.data() + item.size()) {
            error = "item " + Quote(item) + " is not a whole number (write the items without spaces)";
            return false;
        }
        items.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (items.size() % 2 != 0) {
        error = "needs whole pairs of fruit level and count";
        return false;
    }
    for (size_t i = 0; i < items.size(); i += 2) {
        const LevelGoal goal{items[i], items[i + 1]};
        if (goal.level < kMinGoalLevel || goal.level > kMaxGoalLevel) {
            error = "fruit level " + std::to_string(goal.level) + " cannot be a goal (levels " +
                    std::to_string(kMinGoalLevel) + " to " + std::to_string(kMaxGoalLevel) + " are made by merges)";
            return false;
        }
        if (goal.count < 1) {
            error = "the count of fruit level " + std::to_string(goal.level) + " must be 1 or more";
            return false;
        }
        for (const LevelGoal& earlier : goals) {
            if (earlier.level == goal.level) {
                error = "fruit level " + std::to_string(goal.level) + " is a goal twice (give it once, with the sum)";
                return false;
            }
        }
        goals.push_back(goal);
    }
    return true;
}

TableSources LoadTableSources(const std::filesystem::path& dir) {
    TableSources out;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        out.errors.push_back(dir.string() + " is not a folder");
        return out;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    if (ec) {
        out.errors.push_back(dir.string() + " cannot be listed: " + ec.message());
        return out;
    }
    // Directory order is unspecified. Sorting makes the row order, and which of two repeated rows
    // is called the first, the same on every run.
    std::sort(files.begin(), files.end());
    if (files.empty()) out.errors.push_back(dir.string() + " holds no .json table sources");

    Loader loader(out);
    for (const auto& file : files) loader.LoadFile(file);
    loader.Finish();
    return out;
}
