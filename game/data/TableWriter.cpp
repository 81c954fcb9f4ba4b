/*
 * Builds the binary table file in memory. Values are appended low byte first to one growing
 * buffer, and strings and byte blocks get an int32 byte count in front. Rows are nested records
 * whose size is patched in once their fields are written. EncodeTableBody turns a table into a
 * body, MakeTableFile puts the header before it, and ResignTableFile uses TableBodyOffset to renew
 * the checksum after a body was edited.
 */
#include "game/data/TableWriter.h"

#include <algorithm>  // Required for: std::copy()
#include <bit>

void TableWriter::WriteUInt32(uint32_t value) {
    for (int i = 0; i < 4; ++i) _bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void TableWriter::WriteUInt64(uint64_t value) {
    for (int i = 0; i < 8; ++i) _bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void TableWriter::WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
void TableWriter::WriteInt64(int64_t value) { WriteUInt64(static_cast<uint64_t>(value)); }
void TableWriter::WriteFloat(float value) { WriteUInt32(std::bit_cast<uint32_t>(value)); }
void TableWriter::WriteBool(bool value) { _bytes.push_back(value ? 1 : 0); }

void TableWriter::WriteString(std::string_view text) {
    WriteInt32(static_cast<int32_t>(text.size()));
    _bytes.insert(_bytes.end(), text.begin(), text.end());
}

void TableWriter::WriteBytes(std::span<const uint8_t> bytes) {
    WriteInt32(static_cast<int32_t>(bytes.size()));
    _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
}

void TableWriter::WriteInt32Field(int32_t field, int32_t value) {
    WriteTag(MakeTableTag(TableValueType::Int32, field));
    WriteInt32(value);
}

void TableWriter::WriteStringField(int32_t field, std::string_view text) {
    WriteTag(MakeTableTag(TableValueType::String, field));
    WriteString(text);
}

// Overwrites four bytes that must already exist at `at`, in the same low-byte-first order as
// WriteUInt32; the buffer does not grow.
void TableWriter::_PatchInt32(size_t at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) _bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
}

void TableWriter::WriteLevelRow(const LevelDataDefine& row) {
    // An int32 field takes 8 bytes (tag and value), a string field 8 plus its text. With a 3-byte
    // Success_condition the record size is therefore 4 × 8 + 11 = 43, not counting the size's own
    // four bytes.
    WriteRecord(Table::kLevelRowTag, [&](TableWriter& w) {
        w.WriteInt32Field(LevelDataDefine::kList, row.List);
        w.WriteInt32Field(LevelDataDefine::kID, row.ID);
        w.WriteStringField(LevelDataDefine::kSuccess_condition, row.Success_condition);
        w.WriteInt32Field(LevelDataDefine::kLevel_map, row.Level_map);
        w.WriteInt32Field(LevelDataDefine::kLevel_step, row.Level_step);
    });
}

void TableWriter::WriteLanguageRow(const languageDefine& row) {
    WriteRecord(Table::kLanguageRowTag, [&](TableWriter& w) {
        for (size_t i = 0; i < languageDefine::kFields.size(); ++i) {
            const std::string& text = row.*languageDefine::kFields[i].member;
            // The position in kFields is the field number on disk, so reordering that list changes
            // the format. Column 0 is written even when empty; other empty columns are left out.
            if (i == 0 || !text.empty()) w.WriteStringField(static_cast<int32_t>(i), text);
        }
    });
}

std::vector<uint8_t> MakeTableFile(std::span<const uint8_t> body, const TableHeaderSpec& header) {
    TableWriter w;
    w.WriteString(header.magic);
    w.WriteInt32(header.version);
    w.WriteString(header.buildId);
    if (header.checksum) {
        w.WriteString(*header.checksum);
    } else {
        // The digest covers the body alone, so the header can vary without changing it. If no
        // digest is available, an empty string is written.
        w.WriteString(Md5Hex(body).value_or(std::string()));
    }
    std::vector<uint8_t> file = w.Take();
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> EncodeTableBody(const Table& table) {
    TableWriter w;
    for (const languageDefine& row : table.language) w.WriteLanguageRow(row);
    for (const LevelDataDefine& row : table.LevelData) w.WriteLevelRow(row);
    return w.Take();
}

std::optional<size_t> TableBodyOffset(std::span<const uint8_t> file) {
    TableReader reader(file);
    reader.ReadString();
    reader.ReadInt32();
    reader.ReadString();
    reader.ReadString();
    // One look is enough, because a failed read sticks. Only the layout is walked here: magic,
    // version and checksum are not compared.
    if (reader.Failed()) return std::nullopt;
    return reader.Position();
}

bool ResignTableFile(std::vector<uint8_t>& file) {
    const std::optional<size_t> body = TableBodyOffset(file);
    // The digest and its count take 32 + 4 bytes, so a smaller offset would make the subtractions
    // below wrap around.
    if (!body || *body < 36) return false;
    // The checksum string is the last thing before the body: its count, then 32 characters.
    const size_t checksumAt = *body - 32;
    TableReader count(std::span<const uint8_t>(file).subspan(checksumAt - 4, 4));
    if (count.ReadInt32() != 32) return false;
    const std::optional<std::string> digest = Md5Hex(std::span<const uint8_t>(file).subspan(*body));
    if (!digest) return false;
    // The digest has the same 32 characters as the text it replaces, so the body stays where it
    // is.
    std::copy(digest->begin(), digest->end(), file.begin() + static_cast<std::ptrdiff_t>(checksumAt));
    return true;
}
