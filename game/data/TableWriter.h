#pragma once
// Writer of the combined table file, the mirror of TableReader: the table exporter uses it, and so
// do the tests and the fuzzer to make files of any shape (raw values can be written anywhere).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/Table.h"

class TableWriter {
public:
    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt64(uint64_t value);
    void WriteFloat(float value);
    void WriteBool(bool value);
    void WriteString(std::string_view text);
    void WriteBytes(std::span<const uint8_t> bytes);
    void WriteTag(int32_t tag) { WriteInt32(tag); }

    /// One field entry of a record: its tag, then the value.
    void WriteInt32Field(int32_t field, int32_t value);
    void WriteStringField(int32_t field, std::string_view text);

    /// `tag`, then a nested record whose field entries `fill(writer)` writes; the record's size is
    /// filled in afterwards.
    template <class Fill>
    void WriteRecord(int32_t tag, Fill&& fill) {
        WriteTag(tag);
        const size_t sizeAt = _bytes.size();
        WriteInt32(0);
        fill(*this);
        _PatchInt32(sizeAt, static_cast<int32_t>(_bytes.size() - sizeAt - 4));
    }

    /// A level row with all five fields.
    void WriteLevelRow(const LevelDataDefine& row);
    /// A language row: the ID, then every column that holds a text.
    void WriteLanguageRow(const languageDefine& row);

    [[nodiscard]] const std::vector<uint8_t>& Bytes() const { return _bytes; }
    std::vector<uint8_t> Take() { return std::move(_bytes); }

private:
    void _PatchInt32(size_t at, int32_t value);
    std::vector<uint8_t> _bytes;
};

/// Header fields of a file; the defaults make a good header. `checksum` nothing means "the right
/// one" (lowercase MD5 of the body).
struct TableHeaderSpec {
    std::string magic = "TT";
    int32_t version = 4;
    std::string buildId = std::string(Table::GetBuildID());
    std::optional<std::string> checksum;
};

/// A whole file: the header, then `body`.
std::vector<uint8_t> MakeTableFile(std::span<const uint8_t> body, const TableHeaderSpec& header = {});

/// Every row of `table`, language rows first, as a body.
std::vector<uint8_t> EncodeTableBody(const Table& table);

/// Byte offset of the body in a file whose header is well-formed, or nothing.
std::optional<size_t> TableBodyOffset(std::span<const uint8_t> file);

/// Writes a fresh checksum into a file whose header is well-formed (for tools and tests that change
/// a body on purpose). Returns false when the header cannot be walked.
bool ResignTableFile(std::vector<uint8_t>& file);
