// The byte reader and the file decoder of the data table file.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "game/data/Table.h"
#include "game/data/TableReader.h"
#include "game/data/TableWriter.h"
#include "tests/game/data/TableFixtures.h"

using namespace tablefix;

namespace {
using Bytes = std::vector<uint8_t>;

// Lowest byte first: 655361 is 0x000A0001 and becomes 01 00 0A 00. The cast to unsigned gives
// negative values their two's complement bits, so -2 becomes FE FF FF FF.
Bytes Le32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// Joins the parts without padding, so the offset of a value is the sum of the sizes before it. The
// offsets expected in the tests below rest on that.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A string is stored as an int32 count followed by its text. The count is in bytes, not
// characters: the two Chinese characters used below take 6 bytes in UTF-8, so the prefix is 6.
Bytes Str(std::string_view s) { return Cat({Le32(static_cast<int32_t>(s.size())), Bytes(s.begin(), s.end())}); }
}  // namespace

// The values are read from hand-made bytes, so the reader is checked against the format itself and
// not only against our own writer.
TEST(TableReader, ReadsEachValueTypeLittleEndian) {
    const Bytes bytes = Cat({
        Le32(-2),                                   // int32
        {0x00, 0x10, 0xa5, 0xd4, 0xe8, 0x00, 0x00, 0x00},  // int64 1'000'000'000'000
        {0xfe, 0xff, 0xff, 0xff},                   // uint32
        {0x01, 0, 0, 0, 0, 0, 0, 0x80},             // uint64
        {0x00, 0x00, 0xc0, 0x3f},                   // float 1.5
        {0x02},                                     // bool: non-zero is true
        {0x00},                                     // bool false
        Str("关卡"),                                 // string, UTF-8 as stored
        Str("a\\nb"),                               // an escaped line break stays two characters
        Cat({Le32(3), {7, 8, 9}}),                  // byte array
        Le32(5),                                    // enumeration
    });
    // The buffer carries no type marks here, so the reads must follow the order of the list above
    // exactly.
    TableReader r(bytes);
    EXPECT_EQ(r.ReadInt32(), -2);
    EXPECT_EQ(r.ReadInt64(), 1'000'000'000'000);
    EXPECT_EQ(r.ReadUInt32(), 0xfffffffeu);
    // Only the lowest and the highest bit are set, so a swapped byte order or a lost upper half
    // would change the value.
    EXPECT_EQ(r.ReadUInt64(), 0x8000000000000001ull);
    EXPECT_EQ(r.ReadFloat(), 1.5f);
    EXPECT_TRUE(r.ReadBool());
    EXPECT_FALSE(r.ReadBool());
    EXPECT_EQ(r.ReadString(), "关卡");
    EXPECT_EQ(r.ReadString(), "a\\nb");
    EXPECT_EQ(r.ReadBytes(), (Bytes{7, 8, 9}));
    EXPECT_EQ(r.ReadEnum(), 5);
    EXPECT_FALSE(r.Failed());
    // Nothing left over means that the reads together took exactly the bytes written; a value read
    // one byte too wide or too narrow would show here.
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(TableReader, TagIsMinusOneWhenFewerThanFourBytesRemain) {
    for (size_t n = 0; n < 4; ++n) {
        const Bytes bytes(n, 0x11);
        TableReader r(bytes);
        EXPECT_EQ(r.ReadTag(), -1) << n << " bytes";
        EXPECT_FALSE(r.Failed()) << "the end of the entries is not an error";
        // The stray bytes are not consumed, so the position still tells where the entries ended.
        EXPECT_EQ(r.Position(), 0u);
    }
    // Exactly four bytes are enough for a tag; this is the other side of the limit tested in the
    // loop.
    const Bytes tag = Le32(655361);
    TableReader r(tag);
    EXPECT_EQ(r.ReadTag(), 655361);
}

// Each case makes one read fail and then tries more reads. A failed reader hands out zero values
// and stays where it is, so a caller may read on and ask Failed() once at the end.
TEST(TableReader, AReadPastTheBoundFailsWhereItStartsAndSticks) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(TableReader&)> read;
        // Offset at which the failing value starts, not where the bytes ran out. A string whose
        // text is too long is reported at its count. In "second value" the first int32 takes bytes
        // 0 to 3, so the failure is at 4.
        size_t failAt;
    };
    // In the last two cases the buffer is long enough and only the record is not. With size 6 the
    // record ends at offset 10, but the int32 at 8 needs bytes up to 12. With size 12 it ends at
    // 16, but the string at 8 has its text from 12 to 17. Both fail at 8, so the record's own
    // bound must apply while its fields are read.
    const Case cases[] = {
        {"int32 with 3 bytes", {1, 2, 3}, [](TableReader& r) { r.ReadInt32(); }, 0},
        {"int64 with 7 bytes", Bytes(7, 0), [](TableReader& r) { r.ReadInt64(); }, 0},
        {"bool with no byte", {}, [](TableReader& r) { r.ReadBool(); }, 0},
        {"string longer than the buffer", Cat({Le32(5), {'a', 'b', 'c', 'd'}}), [](TableReader& r) { r.ReadString(); }, 0},
        {"string with a negative count", Cat({Le32(-1), Bytes(8, 'x')}), [](TableReader& r) { r.ReadString(); }, 0},
        {"string with the lowest count", Cat({Le32(INT32_MIN), Bytes(8, 'x')}), [](TableReader& r) { r.ReadString(); }, 0},
        {"string count cut short", {2, 0}, [](TableReader& r) { r.ReadString(); }, 0},
        {"bytes with a negative count", Cat({Le32(-4), Bytes(8, 0)}), [](TableReader& r) { r.ReadBytes(); }, 0},
        {"second value", Cat({Le32(1), {9}}), [](TableReader& r) { r.ReadInt32(); r.ReadInt32(); }, 4},
        {"record larger than the buffer", Cat({Le32(12), Le32(65536), Le32(1)}),
         [](TableReader& r) { r.ReadRecord<LevelDataDefine>(LevelDataDefine::DecodeField); }, 0},
        {"record with a negative size", Cat({Le32(-8), Le32(65536), Le32(1)}),
         [](TableReader& r) { r.ReadRecord<LevelDataDefine>(LevelDataDefine::DecodeField); }, 0},
        // The record holds 6 bytes: a tag and 2 bytes of an int32 whose other 2 bytes lie outside it.
        {"value reaching past its record", Cat({Le32(6), Le32(65536), {1, 0, 0, 0}}),
         [](TableReader& r) { r.ReadRecord<LevelDataDefine>(LevelDataDefine::DecodeField); }, 8},
        {"string reaching past its record", Cat({Le32(12), Le32(393218), Le32(5), {'3', ',', '2', ',', '1'}}),
         [](TableReader& r) { r.ReadRecord<LevelDataDefine>(LevelDataDefine::DecodeField); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableReader r(c.bytes);
        c.read(r);
        // Stops the case here if the read did not fail, since the checks below only mean something
        // for a failed reader.
        ASSERT_TRUE(r.Failed());
        EXPECT_EQ(r.FailOffset(), c.failAt);
        // Once failed, nothing more is read.
        const size_t at = r.Position();
        EXPECT_EQ(r.ReadInt32(), 0);
        EXPECT_EQ(r.ReadString(), "");
        // The same -1 as at a regular end of the entries. A loop over tags therefore ends in both
        // cases, and only Failed() tells them apart.
        EXPECT_EQ(r.ReadTag(), -1);
        EXPECT_EQ(r.Position(), at);
    }
}

TEST(TableReader, RecordStopsAtItsSizeAndTheReaderGoesOnAfterIt) {
    // A 15-byte record: List = 7, then 3 stray bytes (too few for a tag); then an int32 after it.
    const Bytes bytes = Cat({Le32(11), Le32(65536), Le32(7), {0xaa, 0xbb, 0xcc}, Le32(42)});
    TableReader r(bytes);
    const LevelDataDefine row = r.ReadRecord<LevelDataDefine>(LevelDataDefine::DecodeField);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(row.List, 7);
    EXPECT_TRUE(row.Carries(LevelDataDefine::kList));
    // A field that is not carried also reads as its default, so the value alone cannot tell a
    // stored 0 from a missing field; Carries can.
    EXPECT_FALSE(row.Carries(LevelDataDefine::kLevel_step));
    // The reader moves to the end of the record and not just behind the last field at 12.
    // Otherwise the three stray bytes would be taken as the start of the next value.
    EXPECT_EQ(r.Position(), 15u);
    EXPECT_EQ(r.ReadInt32(), 42);
}

// ---------------------------------------------------------------------------------------------
// Header check

TEST(TableHeader, FirstFailingCheckDecides) {
    TableWriter body;
    body.WriteLevelRow(Level(1, 1, "3,2", 1, 20));
    const std::string good = Md5Hex(body.Bytes()).value();
    std::string upper = good;
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned char.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A digest made of digits alone would have no uppercase form, and the uppercase case below
    // would then test the good checksum again.
    ASSERT_NE(upper, good);

    struct Case {
        const char* name;
        TableHeaderSpec header;
        HeaderResult expected;
    };
    // Starts from a valid default header and applies one change, so each case states only what it
    // breaks.
    const auto withHeader = [](auto change) {
        TableHeaderSpec h;
        change(h);
        return h;
    };
    // The two cases with two faults fix the order of the checks: magic is reported before version,
    // and version before build id. The checksum of another body is a real digest of different
    // data, so its form is fine and only the comparison can reject it.
    const Case cases[] = {
        {"good", {}, HeaderResult::Ok},
        {"magic TS", withHeader([](TableHeaderSpec& h) { h.magic = "TS"; }), HeaderResult::WrongMagic},
        {"magic TTT", withHeader([](TableHeaderSpec& h) { h.magic = "TTT"; }), HeaderResult::WrongMagic},
        {"empty magic", withHeader([](TableHeaderSpec& h) { h.magic = ""; }), HeaderResult::WrongMagic},
        {"version 3", withHeader([](TableHeaderSpec& h) { h.version = 3; }), HeaderResult::WrongVersion},
        {"other build id", withHeader([](TableHeaderSpec& h) { h.buildId = "00000000000000000000000000000000"; }),
         HeaderResult::WrongBuildId},
        {"uppercase checksum", withHeader([&](TableHeaderSpec& h) { h.checksum = upper; }), HeaderResult::WrongChecksum},
        {"checksum of another body", withHeader([](TableHeaderSpec& h) { h.checksum = Md5Hex({}).value(); }),
         HeaderResult::WrongChecksum},
        {"magic and version wrong", withHeader([](TableHeaderSpec& h) { h.magic = "XX"; h.version = 9; }),
         HeaderResult::WrongMagic},
        {"version and build id wrong", withHeader([](TableHeaderSpec& h) { h.version = 5; h.buildId = "x"; }),
         HeaderResult::WrongVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = MakeTableFile(body.Bytes(), c.header);
        Table table;
        const TableLoadResult result = DecodeTableFile(file, table);
        EXPECT_EQ(result.header, c.expected);
        if (c.expected == HeaderResult::Ok) {
            EXPECT_TRUE(result.Ok());
            EXPECT_EQ(table.LevelData.size(), 1u);
        } else {
            EXPECT_EQ(result.status, TableLoadStatus::HeaderFailed);
            // The whole message is compared, including the name of the failed check in brackets.
            EXPECT_EQ(result.message, "combine file crack! (" + std::string(HeaderResultName(c.expected)) + ")");
            EXPECT_TRUE(result.IsFatal());
            EXPECT_TRUE(table.LevelData.empty());
        }
    }
}

TEST(TableHeader, BuildIdIsComparedOnlyWhenExpectedAndChecksumCoversTheWholeBody) {
    TableHeaderSpec other;
    other.buildId = "another build";
    // Nine bytes that do not form table rows. That is enough here because CheckHeader looks at the
    // header and the checksum and does not decode the body.
    const Bytes body = Cat({Le32(1), Le32(2), {3}});
    const Bytes file = MakeTableFile(body, other);
    {
        TableReader r(file);
        // With nullopt no build id is expected, so the foreign one in the file is accepted; the
        // same file is refused below when an id is given.
        EXPECT_EQ(r.CheckHeader(std::nullopt), HeaderResult::Ok);
        EXPECT_EQ(r.Remaining(), body.size()) << "the check leaves the reader at the body";
    }
    {
        TableReader r(file);
        EXPECT_EQ(r.CheckHeader(Table::GetBuildID()), HeaderResult::WrongBuildId);
    }
    Bytes changed = file;
    changed.back() ^= 1;  // the last byte of the file is covered too
    TableReader r(changed);
    // Again without an expected build id, so the foreign id cannot be what fails.
    EXPECT_EQ(r.CheckHeader(std::nullopt), HeaderResult::WrongChecksum);
}

// ---------------------------------------------------------------------------------------------
// Body

TEST(TableBody, EmptyBodyGivesTwoEmptyTables) {
    Table table;
    table.LevelData.push_back(Level(1, 1, "3,2", 1, 20));  // whatever was there goes
    const TableLoadResult result = DecodeTableFile(MakeTableFile({}), table);
    EXPECT_TRUE(result.Ok());
    EXPECT_TRUE(table.LevelData.empty());
    EXPECT_TRUE(table.language.empty());
}

TEST(TableBody, UsesTheDocumentedTagsForEveryField) {
    // Written with literal tags, fields out of order, to pin the layout down.
    TableWriter w;
    // A tag is 65536 times a type number plus the field number. Level_step is 65536 + 4 = 65540
    // and Success_condition is 6 * 65536 + 2 = 393218. The literals are used in place of
    // MakeTableTag and the k constants, so a change to those cannot go unnoticed by changing
    // writer and reader alike.
    w.WriteRecord(655361, [](TableWriter& f) {
        f.WriteTag(65540); f.WriteInt32(25);
        f.WriteTag(393218); f.WriteString("5,2,7,1");
        f.WriteTag(65536); f.WriteInt32(12);
        f.WriteTag(65539); f.WriteInt32(3);
        f.WriteTag(65537); f.WriteInt32(1012);
    });
    w.WriteRecord(655360, [](TableWriter& f) {
        // Runs from field 13 down to 0, so a decoder that relied on rising field numbers would
        // fail. Each text names its own field number.
        for (int32_t i = 13; i >= 0; --i) {
            f.WriteTag(393216 + i);
            f.WriteString("field" + std::to_string(i));
        }
    });
    Table table;
    ASSERT_TRUE(DecodeTableFile(FileOfBody(w), table).Ok());
    ASSERT_EQ(table.LevelData.size(), 1u);
    const LevelDataDefine& level = table.LevelData[0];
    EXPECT_EQ(level.List, 12);
    EXPECT_EQ(level.ID, 1012);
    EXPECT_EQ(level.Success_condition, "5,2,7,1");
    EXPECT_EQ(level.Level_map, 3);
    EXPECT_EQ(level.Level_step, 25);

    ASSERT_EQ(table.language.size(), 1u);
    const languageDefine& text = table.language[0];
    // Listed by field number, which is not the order in which texts are handed on: here Spanish is
    // 8 and Thai 9, while kLanguageOrder has Thai at 5 and Spanish at 8.
    const std::string* columns[] = {&text.ID,          &text.c_english,  &text.c_chs,       &text.c_cht,
                                    &text.c_japanese,  &text.c_korean,   &text.c_portuguese, &text.c_russian,
                                    &text.c_spanish,   &text.c_thai,     &text.c_vietnamese, &text.c_indonesia,
                                    &text.c_french,    &text.c_german};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(*columns[i], "field" + std::to_string(i)) << "field " << i;
}

TEST(TableBody, FieldsARowDoesNotCarryStayEmpty) {
    TableWriter w;
    w.WriteRecord(Table::kLevelRowTag, [](TableWriter& f) {
        f.WriteInt32Field(LevelDataDefine::kList, 4);
        f.WriteInt32Field(LevelDataDefine::kLevel_step, 30);
    });
    w.WriteRecord(Table::kLanguageRowTag, [](TableWriter& f) {
        // Field 0 is ID and field 1 is c_english; the other twelve columns are left out.
        f.WriteStringField(0, "Level");
        f.WriteStringField(1, "Level");
    });
    Table table;
    ASSERT_TRUE(DecodeTableFile(FileOfBody(w), table).Ok());
    const LevelDataDefine& level = table.LevelData.at(0);
    EXPECT_EQ(level.List, 4);
    EXPECT_EQ(level.Level_step, 30);
    EXPECT_EQ(level.Success_condition, "");
    // The empty string above could also have been stored; this shows that the field was absent.
    EXPECT_FALSE(level.Carries(LevelDataDefine::kSuccess_condition));
    EXPECT_EQ(level.Level_map, 0);
    const languageDefine& text = table.language.at(0);
    EXPECT_EQ(text.c_english, "Level");
    EXPECT_EQ(text.c_chs, "");
    EXPECT_EQ(text.c_german, "");
}

TEST(TableBody, RowsKeepFileOrderAndLookupTakesTheFirstList) {
    TableWriter w;
    w.WriteLevelRow(Level(2, 20, "3,2", 1, 20));
    w.WriteLanguageRow(Text("Level"));
    w.WriteLevelRow(Level(1, 10, "4,1", 2, 25));
    // Repeats List 2 with another ID, so the lookup below can show which of the two rows it found.
    w.WriteLevelRow(Level(2, 30, "5,1", 3, 40));  // same List again
    Table table;
    // Receives one entry per row in file order across both tables, which the two separate vectors
    // cannot show by themselves.
    std::vector<TableRowRef> order;
    ASSERT_TRUE(DecodeTableFile(FileOfBody(w), table, &order).Ok());
    ASSERT_EQ(table.LevelData.size(), 3u);
    EXPECT_EQ(table.LevelData[0].ID, 20);
    EXPECT_EQ(table.LevelData[1].ID, 10);
    EXPECT_EQ(table.LevelData[2].ID, 30);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[1].kind, TableRowRef::Language);
    EXPECT_EQ(order[2].kind, TableRowRef::Level);
    // The index counts within the row's own table: the third row of the file is the second level
    // row, so it is 1.
    EXPECT_EQ(order[2].index, 1u);

    ASSERT_NE(table.GetLevelInfo(2), nullptr);
    // Of the two rows with List 2 the one with ID 20 comes first in the file and wins; the later
    // row stays in the table but is not found by List.
    EXPECT_EQ(table.GetLevelInfo(2)->ID, 20);
    EXPECT_EQ(table.GetLevelInfo(1)->ID, 10);
    EXPECT_EQ(table.GetLevelInfo(10), nullptr) << "rows are looked up by List, not ID";
    EXPECT_EQ(table.GetLevelInfo(3), nullptr);
}

// After an unknown tag the decoder goes on four bytes later and takes what stands there as the
// next tag. The tags written here therefore have no value behind them.
TEST(TableBody, UnknownTagsAreSkippedByThemselves) {
    TableWriter w;
    w.WriteTag(MakeTableTag(TableValueType::Int32, 0));  // a stray top-level tag: 4 bytes, no value
    // ReadTag also returns -1 when the entries are over, so the decoding loop cannot end on that
    // value alone.
    w.WriteTag(-1);                                      // a stored -1 is a tag too, not the end
    w.WriteRecord(Table::kLevelRowTag, [](TableWriter& f) {
        f.WriteTag(MakeTableTag(TableValueType::Int64, 9));  // unknown field: only its tag is skipped
        f.WriteInt32Field(LevelDataDefine::kList, 8);
        // The field number is that of List but the type is not, so the tag is unknown and the 8
        // already read must stay.
        f.WriteTag(MakeTableTag(TableValueType::String, LevelDataDefine::kList));  // wrong type for List
        f.WriteInt32Field(LevelDataDefine::kLevel_step, 15);
    });
    w.WriteLevelRow(Level(9, 9, "3,1", 1, 10));
    w.WriteRecord(Table::kLanguageRowTag, [](TableWriter& f) {
        // Subtracting the first text tag, 393216, from this value would overflow an int32, so the
        // field number cannot be worked out before the range is checked.
        f.WriteTag(INT32_MIN + 1536);  // found by the fuzzer: far below every text tag
        f.WriteTag(INT32_MAX);
        f.WriteStringField(0, "Level");
    });
    w.WriteUInt32(0);  // trailing 3 bytes are fewer than a tag and end the body
    Bytes body = w.Take();
    // Takes one of the four bytes just written away, which leaves the three.
    body.pop_back();

    Table table;
    const TableLoadResult result = DecodeTableFile(MakeTableFile(body), table);
    ASSERT_TRUE(result.Ok()) << result.message;
    // Two tags at the top level, two in the level row and two in the text row. The three trailing
    // bytes are not counted.
    EXPECT_EQ(result.skippedTags, 6u);
    ASSERT_EQ(table.LevelData.size(), 2u);
    EXPECT_EQ(table.LevelData[0].List, 8);
    EXPECT_EQ(table.LevelData[0].Level_step, 15);
    EXPECT_EQ(table.LevelData[1].List, 9);
    ASSERT_EQ(table.language.size(), 1u);
    EXPECT_EQ(table.language[0].ID, "Level");
}

// Two good rows come before the broken one, so the empty tables at the end show that a failed
// decode drops the finished rows as well.
TEST(TableBody, DamagedBodyIsOutOfBoundAndKeepsNoHalfTable) {
    TableWriter w;
    w.WriteLevelRow(Level(1, 1, "3,2", 1, 20));
    w.WriteLanguageRow(Text("Level"));
    // Offset of the third row's tag, counted from the start of the body.
    const size_t damagedAt = w.Bytes().size();
    w.WriteTag(Table::kLevelRowTag);
    w.WriteInt32(100);  // claims 100 bytes, 8 follow
    w.WriteInt32Field(LevelDataDefine::kList, 2);

    const Bytes file = FileOfBody(w);
    // Length of the header, needed because errorOffset counts from the start of the file and not
    // of the body.
    const size_t bodyAt = TableBodyOffset(file).value();
    Table table;
    const TableLoadResult result = DecodeTableFile(file, table);
    EXPECT_EQ(result.status, TableLoadStatus::OutOfBound);
    EXPECT_EQ(result.message, "Out of struct bound");
    EXPECT_TRUE(result.IsFatal());
    // The failing value is the size field, which starts 4 bytes after the row's tag, not the end
    // of the buffer where the bytes run out.
    EXPECT_EQ(result.errorOffset, bodyAt + damagedAt + 4);
    EXPECT_TRUE(table.LevelData.empty());
    EXPECT_TRUE(table.language.empty());
}

// ---------------------------------------------------------------------------------------------
// Damage of the real file. Every buffer is a fresh allocation of exactly its length, so a read past
// its end is caught by the address sanitizer.

namespace {
// Checks what must hold for any outcome of a decode: a failure leaves both tables empty, a header
// failure names its check, and an error offset lies within the file.
void ExpectSoundResult(const TableLoadResult& result, const Table& table, size_t size) {
    switch (result.status) {
        case TableLoadStatus::Ok: break;
        case TableLoadStatus::HeaderFailed:
            EXPECT_NE(result.header, HeaderResult::Ok);
            EXPECT_TRUE(table.LevelData.empty() && table.language.empty());
            break;
        case TableLoadStatus::OutOfBound:
            EXPECT_EQ(result.message, "Out of struct bound");
            // An offset equal to size is allowed, since a read can start right at the end and find
            // no byte there.
            EXPECT_LT(result.errorOffset, size + 1);
            EXPECT_TRUE(table.LevelData.empty() && table.language.empty());
            break;
        // The decoder is given bytes that are already in memory, so this status can only come from
        // the code that opens the file.
        case TableLoadStatus::FileMissing: ADD_FAILURE() << "decoding never reports a missing file"; break;
    }
}
}  // namespace

TEST(TableDamage, EveryTruncationOfTheShippedFileGivesAHeaderResultOrOutOfBound) {
    const Bytes file = ReadFile(ShippedConfigPath());
    // A missing or tiny file would leave the loop below with little or nothing to cut, and the
    // test would pass without showing anything.
    ASSERT_GT(file.size(), 1000u) << ShippedConfigPath();
    const size_t bodyAt = TableBodyOffset(file).value();
    Table full;
    // The intact file must decode; its row counts are the limits for the cut files.
    ASSERT_TRUE(DecodeTableFile(file, full).Ok());

    size_t goodResigned = 0;
    for (size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        Table table;
        TableLoadResult result = DecodeTableFile(cut, table);
        // Cut inside the header: a string or the version is missing. Cut in the body: the checksum.
        if (length < bodyAt) {
            // Out of bound and not a wrong magic or version, because the values before the cut are
            // intact and the first one that is not whole fails to read.
            ASSERT_EQ(result.status, TableLoadStatus::OutOfBound);
        } else {
            ASSERT_EQ(result.status, TableLoadStatus::HeaderFailed);
            ASSERT_EQ(result.header, HeaderResult::WrongChecksum);
        }
        // With a fresh checksum the body decoder meets the cut: it ends between rows or breaks.
        if (length >= bodyAt && ResignTableFile(cut)) {
            // Decodes into the table used above; a decode discards what the table held, so the
            // earlier result does not mix in.
            result = DecodeTableFile(cut, table);
            ASSERT_TRUE(result.Ok() || result.status == TableLoadStatus::OutOfBound) << result.message;
            ExpectSoundResult(result, table, cut.size());
            if (result.Ok()) {
                ++goodResigned;
                ASSERT_LT(table.LevelData.size() + table.language.size(), full.LevelData.size() + full.language.size() + 1);
            }
        }
    }
    // A cut reads back only when it falls right after a row (or up to 3 bytes after it).
    EXPECT_LE(goodResigned, 4 * (full.LevelData.size() + full.language.size() + 1));
    // The lower limit makes sure that the good outcome was really reached, and not only the
    // failing one.
    EXPECT_GT(goodResigned, full.LevelData.size());
}

TEST(TableDamage, FlippingAnyByteOfTheShippedFileNeverReadsPastTheEnd) {
    const Bytes file = ReadFile(ShippedConfigPath());
    ASSERT_GT(file.size(), 1000u);
    const size_t bodyAt = TableBodyOffset(file).value();

    // One buffer of the file's exact size, damaged in place and put back after each case.
    Bytes damaged = file;
    // Count the two outcomes of the re-signed decodes only; the decodes with the old checksum do
    // not enter.
    size_t outOfBound = 0, good = 0;
    for (size_t pos = 0; pos < file.size(); ++pos) {
        // Every byte inverted; every third one also off by one (a count one too long or too short).
        for (uint8_t mask : {uint8_t{0xff}, uint8_t{0x01}}) {
            // Skips the small change on two of three positions; the inversion is done on each one.
            if (mask == 0x01 && pos % 3 != 0) continue;
            SCOPED_TRACE("flip " + std::to_string(mask) + " at " + std::to_string(pos));
            damaged[pos] ^= mask;
            Table table;
            // Each header position is decoded as it stands. In the body such a flip ends at the
            // checksum wherever it is, so a sample of every 61st position stands for the rest.
            if (pos < bodyAt || pos % 61 == 0) {
                // As it stands: a flip in the header fails a check or a bound; in the body, the checksum.
                const TableLoadResult result = DecodeTableFile(damaged, table);
                ExpectSoundResult(result, table, damaged.size());
                ASSERT_FALSE(result.Ok());
                if (pos >= bodyAt) {
                    ASSERT_EQ(result.header, HeaderResult::WrongChecksum);
                }
            }
            if (pos >= bodyAt) {
                // With a fresh checksum the body decoder itself meets the damage.
                ASSERT_TRUE(ResignTableFile(damaged));
                const TableLoadResult result = DecodeTableFile(damaged, table);
                // The new checksum fits the damaged body and the header is otherwise untouched, so
                // the header checks must pass and the body decoder must decide.
                ASSERT_NE(result.status, TableLoadStatus::HeaderFailed);
                ExpectSoundResult(result, table, damaged.size());
                if (result.status == TableLoadStatus::OutOfBound) ++outOfBound;
                if (result.Ok()) ++good;
                // Re-signing overwrote the stored checksum, the 32 characters directly before the
                // body. They are copied back from the original, or the next case would start from
                // a buffer with a second change in it.
                std::copy(file.begin() + static_cast<std::ptrdiff_t>(bodyAt - 32),
                          file.begin() + static_cast<std::ptrdiff_t>(bodyAt), damaged.begin() + static_cast<std::ptrdiff_t>(bodyAt - 32));
            }
            // Puts the byte back before the next mask, so the two masks do not add up.
            damaged[pos] = file[pos];
        }
    }
    // Both outcomes must occur, or the sweep shows nothing: a flipped text byte still reads, a flipped
    // count does not.
    EXPECT_GT(outOfBound, 0u);
    EXPECT_GT(good, 0u);
    // Confirms that each case was undone completely; a leftover change would mean that later cases
    // ran with more than one damaged byte.
    EXPECT_EQ(damaged, file);
}
