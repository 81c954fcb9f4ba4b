#pragma once
// The designer tables of the combined table file: check-point levels and localized texts.
//
// File layout (all integers little-endian):
//   header: string "TT", int32 version 4, string build id, string checksum (lowercase MD5 hex of
//           every byte after the checksum string);
//   body:   entries of int32 tag + value; tag 0xa0000 is a language row, 0xa0001 a level row, each a
//           nested record (int32 size + field entries). Other top-level tags stand alone and are
//           skipped. The body ends when fewer than 4 bytes are left.
// A string is an int32 byte count and that many bytes of UTF-8.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/TableReader.h"

/// One check point of the level table.
struct LevelDataDefine {
    enum Field : int32_t { kList = 0, kID = 1, kSuccess_condition = 2, kLevel_map = 3, kLevel_step = 4 };
    static constexpr int32_t kFieldCount = 5;

    int32_t List = 0;               ///< check-point number; GetLevelInfo looks rows up by it
    int32_t ID = 0;                 ///< row identifier; the game does not read it
    std::string Success_condition;  ///< goals: "level,count,level,count,..."
    int32_t Level_map = 0;          ///< container shape number
    int32_t Level_step = 0;         ///< drops allowed

    /// Bit i set when the file carried field i (fields not carried keep their zero value).
    uint32_t carried = 0;
    [[nodiscard]] bool Carries(int32_t field) const { return (carried >> field) & 1u; }

    /// Reads the value of one field entry of a level record; unknown tags are counted and skipped.
    static void DecodeField(TableReader& reader, int32_t tag, LevelDataDefine& row);
};

/// One text key of the language table, with its text in every language.
struct languageDefine {
    std::string ID;  ///< the key: the English phrase
    std::string c_english;
    std::string c_chs;
    std::string c_cht;
    std::string c_japanese;
    std::string c_korean;
    std::string c_portuguese;
    std::string c_russian;
    std::string c_spanish;
    std::string c_thai;
    std::string c_vietnamese;
    std::string c_indonesia;
    std::string c_french;
    std::string c_german;

    uint32_t carried = 0;  ///< bit i set when the file carried field i
    [[nodiscard]] bool Carries(int32_t field) const { return (carried >> field) & 1u; }

    struct Column {
        std::string_view name;
        std::string languageDefine::*member;
    };
    /// The fields in file order: field i is stored under tag 393216 + i.
    static const std::array<Column, 14> kFields;

    /// The column named `name` ("c_french"...), or nullptr.
    [[nodiscard]] const std::string* Find(std::string_view name) const;

    static void DecodeField(TableReader& reader, int32_t tag, languageDefine& row);
};

class Table {
public:
    std::vector<languageDefine> language;   ///< in file order
    std::vector<LevelDataDefine> LevelData;  ///< in file order

    /// The build id every file must carry.
    static std::string_view GetBuildID() { return "d41d8cd98f00b204e9800998ecf8427e"; }

    static constexpr int32_t kLanguageRowTag = MakeTableTag(TableValueType::RowList, 0);  // 0xa0000
    static constexpr int32_t kLevelRowTag = MakeTableTag(TableValueType::RowList, 1);     // 0xa0001

    /// The first level row whose `List` equals `level` (not `ID`), or nullptr.
    [[nodiscard]] const LevelDataDefine* GetLevelInfo(int32_t level) const;
};

enum class TableLoadStatus {
    Ok,
    HeaderFailed,  ///< "combine file crack!": not the game's file (or a damaged one); start-up stops
    OutOfBound,    ///< "Out of struct bound": the file is damaged; start-up stops
    FileMissing,   ///< the file could not be read; start-up stops
};

struct TableLoadResult {
    TableLoadStatus status = TableLoadStatus::Ok;
    HeaderResult header = HeaderResult::Ok;  ///< the header check's result (Ok unless HeaderFailed)
    size_t errorOffset = 0;                  ///< OutOfBound: byte offset of the read that broke the bound
    size_t skippedTags = 0;                  ///< tags no decoder understood (skipped, 4 bytes each)
    std::string message;                     ///< empty when ok

    [[nodiscard]] bool Ok() const { return status == TableLoadStatus::Ok; }
    /// True when the game must not start: a failed header check, a damaged body or no file.
    [[nodiscard]] bool IsFatal() const { return status != TableLoadStatus::Ok; }
};

/// Where each row stood in the file: which list and which index in it.
struct TableRowRef {
    enum Kind : uint8_t { Language, Level } kind;
    uint32_t index;
};

/// Decodes a whole file: header check with Table::GetBuildID(), then the body. On success `out`
/// holds the rows; on any failure `out` is left empty (no half-read tables). `order`, when given,
/// receives the rows in file order.
TableLoadResult DecodeTableFile(std::span<const uint8_t> file, Table& out, std::vector<TableRowRef>* order = nullptr);

inline constexpr const char* kCombineFileCrackMessage = "combine file crack!";
