/*
 * Reads little-endian values from a byte buffer through a position and a bound. Reads that consume
 * bytes go through _Take, which checks the bound before moving on. The first failure is latched:
 * later reads consume nothing and return a fallback value, so a caller can test for failure once
 * after many reads. A nested record gets an inner reader over the same buffer with a narrower
 * bound, and _EndRecord brings its outcome back to the outer reader.
 */
#include "game/data/TableReader.h"

#include <bit>
#include <cstring>  // Required for: memcpy()
#include <memory>

#include <openssl/evp.h>

std::string_view HeaderResultName(HeaderResult result) {
    switch (result) {
        case HeaderResult::Ok: return "ok";
        case HeaderResult::WrongMagic: return "wrong magic";
        case HeaderResult::WrongVersion: return "wrong version";
        case HeaderResult::WrongBuildId: return "wrong build id";
        case HeaderResult::WrongChecksum: return "wrong checksum";
    }
    return "unknown";
}

std::optional<std::string> Md5Hex(std::span<const uint8_t> bytes) {
    // The deleter frees the context on each of the returns below.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    // An empty span may carry a null pointer; EVP accepts (nullptr, 0) but we skip the call.
    if (!bytes.empty() && EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1) return std::nullopt;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::nullopt;

    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Two characters per byte: the 16 bytes of an MD5 digest give 32 characters. A byte 0x4f
    // becomes '4' from its high half, then 'f' from its low half.
    hex.resize(static_cast<size_t>(length) * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return hex;
}

TableReader::TableReader(std::span<const uint8_t> bytes) : TableReader(bytes, 0, bytes.size()) {}

// Both numbers are offsets into the whole buffer, also for a nested reader, so a failure offset
// needs no conversion on its way out.
TableReader::TableReader(std::span<const uint8_t> bytes, size_t pos, size_t bound)
    : _bytes(bytes), _pos(pos), _bound(bound) {}

void TableReader::_Fail(size_t at) {
    // The first failure is the one to report; later ones only follow from it.
    if (_failed) return;
    _failed = true;
    _failOffset = at;
}

const uint8_t* TableReader::_Take(size_t count) {
    if (_failed) return nullptr;
    // Comparing with the bytes left avoids computing _pos + count, which could wrap for a huge
    // count. A failed take does not move the position.
    if (count > Remaining()) {
        _Fail(_pos);
        return nullptr;
    }
    const uint8_t* start = _bytes.data() + _pos;
    _pos += count;
    return start;
}

uint32_t TableReader::_ReadU32() {
    const uint8_t* p = _Take(4);
    if (!p) return 0;
    // Assembling by shifts works on any host byte order and at unaligned positions. The bytes 01
    // 00 0a 00 give 0xa0001.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t TableReader::_ReadU64() {
    const uint8_t* p = _Take(8);
    if (!p) return 0;
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

int32_t TableReader::ReadTag() {
    // Running out of bytes here is a normal end, not a failure. Since -1 can also be a stored tag,
    // callers that must tell the two apart test the bytes left.
    if (_failed || Remaining() < 4) return -1;
    return ReadInt32();
}

int32_t TableReader::ReadInt32() { return static_cast<int32_t>(_ReadU32()); }
int64_t TableReader::ReadInt64() { return static_cast<int64_t>(_ReadU64()); }
uint32_t TableReader::ReadUInt32() { return _ReadU32(); }
uint64_t TableReader::ReadUInt64() { return _ReadU64(); }
// Reinterprets the stored bits as a float; a numeric conversion would give a different value.
float TableReader::ReadFloat() { return std::bit_cast<float>(_ReadU32()); }

bool TableReader::ReadBool() {
    const uint8_t* p = _Take(1);
    return p && *p != 0;
}

std::optional<size_t> TableReader::_ReadLength() {
    // Remembered so that a bad count is reported at the count itself, not 4 bytes after it.
    const size_t start = _pos;
    const int32_t count = ReadInt32();
    if (_failed) return std::nullopt;
    // A negative count or one longer than what is left breaks the bound where the count stands.
    if (count < 0 || static_cast<size_t>(count) > Remaining()) {
        _Fail(start);
        return std::nullopt;
    }
    return static_cast<size_t>(count);
}

std::string TableReader::ReadString() {
    const std::optional<size_t> count = _ReadLength();
    if (!count) return {};
    const uint8_t* p = _Take(*count);
    if (!p) return {};
    // The length is passed explicitly, so zero bytes inside the text are kept. The UTF-8 is not
    // validated.
    return std::string(reinterpret_cast<const char*>(p), *count);
}

std::vector<uint8_t> TableReader::ReadBytes() {
    const std::optional<size_t> count = _ReadLength();
    if (!count) return {};
    const uint8_t* p = _Take(*count);
    if (!p) return {};
    return std::vector<uint8_t>(p, p + *count);
}

std::optional<TableReader> TableReader::_BeginRecord() {
    const std::optional<size_t> size = _ReadLength();
    if (!size) return std::nullopt;
    // This reader stays at the record's first byte until _EndRecord. For a size of 20 stored at
    // offset 100, the inner reader covers offsets 104 up to, but not including, 124.
    return TableReader(_bytes, _pos, _pos + *size);
}

void TableReader::_EndRecord(const TableReader& inner) {
    _skippedTags += inner._skippedTags;
    if (inner._failed) {
        _Fail(inner._failOffset);
        return;
    }
    // Jumps to the record's end rather than to where the inner reader stopped, so leftover bytes
    // cannot shift the entries that follow.
    _pos = inner._bound;
}

HeaderResult TableReader::CheckHeader(std::optional<std::string_view> expectedBuildId) {
    // The reads must follow the file order. A failed read gives an empty string or 0 and so ends
    // as a mismatch; Failed() tells a cut-off header from a wrong one.
    if (ReadString() != "TT") return HeaderResult::WrongMagic;
    if (ReadInt32() != 4) return HeaderResult::WrongVersion;
    const std::string buildId = ReadString();
    // Passing nullopt accepts any build id.
    if (expectedBuildId && buildId != *expectedBuildId) return HeaderResult::WrongBuildId;
    const std::string checksum = ReadString();
    if (_failed) return HeaderResult::WrongChecksum;

    // The digest covers every byte after the checksum string up to the end of the buffer; the
    // position stays where it is, at the first byte of the body.
    const std::optional<std::string> digest = Md5Hex(_bytes.subspan(_pos));
    // The comparison is case-sensitive against lowercase hex, and a digest that could not be
    // computed counts as a mismatch.
    if (!digest || *digest != checksum) return HeaderResult::WrongChecksum;
    return HeaderResult::Ok;
}
