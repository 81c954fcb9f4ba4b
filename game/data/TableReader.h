#pragma once
// Byte reader of the combined table file ("Config"): little-endian values, tags, nested records and
// the header check. It decodes a buffer that the caller owns; it never touches files.
//
// Every read is checked against the current bound (the end of the buffer, or the end of the record
// being read). A read that would pass it reads nothing, returns a zero value and marks the reader
// failed; the failure sticks, so a caller may finish a loop and look once at Failed(). Nothing is
// ever read past the bound and nothing throws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Result of the header check, in the numbering the tools and the logs use.
enum class HeaderResult : int32_t {
    Ok = 0,
    WrongMagic = 1,
    WrongVersion = 2,
    WrongBuildId = 3,
    WrongChecksum = 4,
};

/// Short English name of a header result ("wrong checksum"...), for messages.
std::string_view HeaderResultName(HeaderResult result);

/// Value types of a tag's upper half, as the table exporter numbers them.
enum class TableValueType : int32_t {
    None = 0,
    Int32 = 1,
    Int64 = 2,
    UInt32 = 3,
    UInt64 = 4,
    Float = 5,
    String = 6,
    Bool = 7,
    Enum = 8,
    Record = 9,
    RowList = 10,
};

/// A tag is (value type × 65536) + field number.
constexpr int32_t MakeTableTag(TableValueType type, int32_t field) {
    return static_cast<int32_t>(type) * 65536 + field;
}

/// Lowercase hexadecimal MD5 digest of `bytes` (32 characters), or nothing when the digest is
/// unavailable (the crypto library refused it).
std::optional<std::string> Md5Hex(std::span<const uint8_t> bytes);

class TableReader {
public:
    /// A reader over the whole buffer, positioned at 0; its bound is the buffer's end.
    explicit TableReader(std::span<const uint8_t> bytes);

    /// The next tag, or -1 when fewer than 4 bytes remain before the bound. A stored tag may be -1
    /// as well, so loops test Remaining() rather than this value.
    int32_t ReadTag();

    int32_t ReadInt32();
    int64_t ReadInt64();
    uint32_t ReadUInt32();
    uint64_t ReadUInt64();
    float ReadFloat();
    /// int32 byte count, then that many bytes of UTF-8 (not validated, no terminator).
    std::string ReadString();
    /// One byte; non-zero is true.
    bool ReadBool();
    int32_t ReadEnum() { return ReadInt32(); }
    /// int32 count, then that many bytes.
    std::vector<uint8_t> ReadBytes();

    /// A nested record: an int32 byte size, then exactly that many bytes of field entries.
    /// `decodeField(reader, tag, row)` is called for each tag while at least 4 bytes of the record
    /// remain, with a reader bounded to the record; it reads the tag's value or ignores the tag.
    /// Afterwards this reader stands right after the record, whatever the decoder left unread.
    template <class Row, class FieldDecoder>
    Row ReadRecord(FieldDecoder&& decodeField) {
        Row row{};
        std::optional<TableReader> inner = _BeginRecord();
        if (!inner) return row;
        while (!inner->Failed() && inner->Remaining() >= 4) {
            const int32_t tag = inner->ReadTag();
            decodeField(*inner, tag, row);
        }
        _EndRecord(*inner);
        return row;
    }

    /// The header check: magic "TT", version 4, the build id (compared only when one is expected)
    /// and the MD5 checksum of every byte after the checksum string. The first failing check
    /// decides and nothing further is read. A header cut short fails the reader instead (see
    /// Failed()); the returned value then means nothing.
    HeaderResult CheckHeader(std::optional<std::string_view> expectedBuildId);

    [[nodiscard]] size_t Position() const { return _pos; }
    [[nodiscard]] size_t Bound() const { return _bound; }
    [[nodiscard]] size_t Remaining() const { return _bound - _pos; }
    /// True once a read would have passed the bound.
    [[nodiscard]] bool Failed() const { return _failed; }
    /// Where the failing read started (valid when Failed()).
    [[nodiscard]] size_t FailOffset() const { return _failOffset; }
    /// Tags that nothing understood and that were skipped (counted by the decoders).
    [[nodiscard]] size_t SkippedTags() const { return _skippedTags; }
    void CountSkippedTag() { ++_skippedTags; }

    static constexpr const char* kOutOfBoundMessage = "Out of struct bound";

private:
    TableReader(std::span<const uint8_t> bytes, size_t pos, size_t bound);

    /// Reserves `count` bytes at the position: returns their start and moves on, or fails.
    const uint8_t* _Take(size_t count);
    uint32_t _ReadU32();
    uint64_t _ReadU64();
    /// Reads an int32 length and checks that many bytes remain; nothing on failure.
    std::optional<size_t> _ReadLength();
    void _Fail(size_t at);

    std::optional<TableReader> _BeginRecord();
    void _EndRecord(const TableReader& inner);

    std::span<const uint8_t> _bytes;
    size_t _pos = 0;
    size_t _bound = 0;
    size_t _failOffset = 0;
    size_t _skippedTags = 0;
    bool _failed = false;
};
