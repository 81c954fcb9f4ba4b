#pragma once
// Owner of the designer tables: loads the combined table file once at start-up and hands the texts
// to localization.
//
// Start-up calls InitData() and checks the result: IsFatal() (a damaged body, or no file) means the
// game must not start; a failed header check is logged as "combine file crack!" and the game runs
// with empty tables.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "game/core/Singleton.h"
#include "game/data/Table.h"

class ExcelDataMgr : public Singleton<ExcelDataMgr> {
public:
    /// The resource "Config" is this file under the resource root.
    static constexpr const char* kConfigFileName = "Config.bytes";

    /// Sets the folder InitData() reads "Config.bytes" from. Until it is set, InitData() fails with
    /// FileMissing.
    static void SetResourceRoot(std::filesystem::path root);
    [[nodiscard]] static std::filesystem::path ConfigPath();

    /// Where the texts go after a good load. Localization connects itself here; without a feed the
    /// texts stay in the table only.
    struct LanguageFeed {
        /// (language column name such as "c_french", key, text)
        std::function<void(std::string_view language, std::string_view key, std::string_view text)> AddLanguage;
        /// Called once after the texts, to pick the current language.
        std::function<void(bool isFirst)> CheckSystemLanguage;
    };
    static void SetLanguageFeed(LanguageFeed feed);

    /// The languages in the order the texts are handed on: c_english first, c_german last.
    static const std::array<std::string_view, 13> kLanguageOrder;

    /// Reads <resource root>/Config.bytes and decodes it (see InitData(bytes)).
    const TableLoadResult& InitData();
    /// Decodes the bytes of the file. Starts from empty tables; on success keeps the rows and feeds
    /// localization; on a failed header check logs "combine file crack!" and keeps empty tables;
    /// on a damaged body logs "Out of struct bound" and keeps empty tables (fatal).
    const TableLoadResult& InitData(std::span<const uint8_t> bytes);

    /// The outcome of the last InitData (FileMissing, "not loaded", before the first).
    [[nodiscard]] const TableLoadResult& LoadResult() const { return _result; }

    [[nodiscard]] const Table& Config() const { return config; }

    /// The first level row whose `List` equals `level`, or nullptr (linear search, file order).
    [[nodiscard]] const LevelDataDefine* GetLevelInfo(int32_t level) const { return config.GetLevelInfo(level); }

    /// Hands every text of the language table to the feed, row by row in file order and language
    /// by language in kLanguageOrder; a language without text ends that row (logged). Then asks the
    /// feed to pick the current language.
    void ProcessLanguage();

private:
    Table config;
    TableLoadResult _result = {TableLoadStatus::FileMissing, HeaderResult::Ok, 0, 0,
                               "the data table file has not been loaded"};
};
