/*
 * Turns the bytes of the combined table file into level rows and text rows. DecodeTableFile()
 * checks the header, then takes row tags one after another and has the reader decode each known
 * row through the DecodeField() of its type. Field tags hold the value type in the upper 16 bits
 * and the field number in the lower ones; unknown tags are counted and skipped. Rows gather in a
 * local table that is handed over only if the reader has not failed, so a damaged body never
 * yields half a table.
 */
#include "game/data/Table.h"

namespace {
// The multiplication moves the type into the upper half, so adding a field number gives the
// complete tag: in a text row, kStringType + 2 is c_chs.
constexpr int32_t kInt32Type = static_cast<int32_t>(TableValueType::Int32) * 65536;
constexpr int32_t kStringType = static_cast<int32_t>(TableValueType::String) * 65536;
}  // namespace

void LevelDataDefine::DecodeField(TableReader& reader, int32_t tag, LevelDataDefine& row) {
    switch (tag) {
        case kInt32Type + kList: row.List = reader.ReadInt32(); break;
        case kInt32Type + kID: row.ID = reader.ReadInt32(); break;
        case kStringType + kSuccess_condition: row.Success_condition = reader.ReadString(); break;
        case kInt32Type + kLevel_map: row.Level_map = reader.ReadInt32(); break;
        case kInt32Type + kLevel_step: row.Level_step = reader.ReadInt32(); break;
        // A known field number with another value type ends here too, since both are compared as
        // one tag. The return keeps it out of `carried`.
        default: reader.CountSkippedTag(); return;
    }
    // One bit for each field read: field number 3 sets 1u << 3, which is 8. Field numbers must
    // stay below 32 for this shift.
    row.carried |= 1u << (tag & 0xffff);
}

// The position in this array is the field number in the file, so reordering or inserting entries
// would put texts into the wrong columns. Field 6, for example, is c_portuguese.
const std::array<languageDefine::Column, 14> languageDefine::kFields = {{
    {"ID", &languageDefine::ID},
    {"c_english", &languageDefine::c_english},
    {"c_chs", &languageDefine::c_chs},
    {"c_cht", &languageDefine::c_cht},
    {"c_japanese", &languageDefine::c_japanese},
    {"c_korean", &languageDefine::c_korean},
    {"c_portuguese", &languageDefine::c_portuguese},
    {"c_russian", &languageDefine::c_russian},
    {"c_spanish", &languageDefine::c_spanish},
    {"c_thai", &languageDefine::c_thai},
    {"c_vietnamese", &languageDefine::c_vietnamese},
    {"c_indonesia", &languageDefine::c_indonesia},
    {"c_french", &languageDefine::c_french},
    {"c_german", &languageDefine::c_german},
}};

// nullptr means an unknown column name; a known column without text gives a pointer to an empty
// string, so callers test for both. The pointer leads into this row and lives no longer than it.
const std::string* languageDefine::Find(std::string_view name) const {
    for (const Column& column : kFields) {
        if (column.name == name) return &(this->*column.member);
    }
    return nullptr;
}

void languageDefine::DecodeField(TableReader& reader, int32_t tag, languageDefine& row) {
    // Range first: any int32 may stand here, and subtracting from a very negative tag would overflow.
    constexpr int32_t kFieldCount = static_cast<int32_t>(kFields.size());
    if (tag < kStringType || tag >= kStringType + kFieldCount) {
        reader.CountSkippedTag();
        return;
    }
    const int32_t field = tag - kStringType;
    row.*kFields[static_cast<size_t>(field)].member = reader.ReadString();
    row.carried |= 1u << field;
}

const LevelDataDefine* Table::GetLevelInfo(int32_t level) const {
    for (const LevelDataDefine& row : LevelData) {
        if (row.List == level) return &row;
    }
    return nullptr;
}

TableLoadResult DecodeTableFile(std::span<const uint8_t> file, Table& out, std::vector<TableRowRef>* order) {
    // Emptied up front, so the return after a failed header check needs no clean-up of its own.
    out = Table();
    if (order) order->clear();
    TableLoadResult result;
    TableReader reader(file);

    // Shared exit for reads past the end. `order` is cleared along with the table because its
    // entries are indexes into the table's vectors.
    const auto outOfBound = [&]() {
        result.status = TableLoadStatus::OutOfBound;
        result.errorOffset = reader.FailOffset();
        result.message = TableReader::kOutOfBoundMessage;
        out = Table();
        if (order) order->clear();
        return result;
    };

    const HeaderResult header = reader.CheckHeader(Table::GetBuildID());
    // Tested before the verdict on the header, so a file that ends inside it counts as damaged,
    // which is fatal, and not as a failed header check.
    if (reader.Failed()) return outOfBound();
    if (header != HeaderResult::Ok) {
        result.status = TableLoadStatus::HeaderFailed;
        result.header = header;
        result.message = std::string(kCombineFileCrackMessage) + " (" + std::string(HeaderResultName(header)) + ")";
        return result;
    }

    Table table;
    // The loop tests the bytes left, not the tag: a stored tag of -1 is an unknown tag like any
    // other and must not end the body early.
    while (!reader.Failed() && reader.Remaining() >= 4) {
        // One to three bytes left after the last row cannot hold a tag; they end the loop without
        // an error.
        const int32_t tag = reader.ReadTag();
        if (tag == Table::kLanguageRowTag) {
            table.language.push_back(reader.ReadRecord<languageDefine>(languageDefine::DecodeField));
            // Records how the two kinds of row alternate in the file, which the separate vectors
            // lose. The row is already in, so size() - 1 is its index: 0 for the first.
            if (order) order->push_back({TableRowRef::Language, static_cast<uint32_t>(table.language.size() - 1)});
        } else if (tag == Table::kLevelRowTag) {
            table.LevelData.push_back(reader.ReadRecord<LevelDataDefine>(LevelDataDefine::DecodeField));
            if (order) order->push_back({TableRowRef::Level, static_cast<uint32_t>(table.LevelData.size() - 1)});
        } else {
            reader.CountSkippedTag();
        }
    }
    // Taken before the failure test, so a damaged file reports its count as well.
    result.skippedTags = reader.SkippedTags();
    if (reader.Failed()) return outOfBound();

    out = std::move(table);
    return result;
}
