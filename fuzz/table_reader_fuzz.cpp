// libFuzzer target of the data table reader. Built with POMELADE_FUZZ (fuzz/CMakeLists.txt); its
// seeds are replayed by the tests.
//
// The first input byte picks what the rest is:
//   0 (mod 3)  a whole file, header and all;
//   1          a body, wrapped in a good header so the body decoder is reached (a random checksum
//              would almost never match);
//   2          a script of primitive reads: each byte picks one read of the byte reader, run over
//              the bytes that follow the script's length byte.
// Any crash, sanitizer report or broken invariant (abort) is a finding.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/data/Table.h"
#include "game/data/TableReader.h"
#include "game/data/TableWriter.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool SameValues(const Table& a, const Table& b) {
    if (a.LevelData.size() != b.LevelData.size() || a.language.size() != b.language.size()) return false;
    for (size_t i = 0; i < a.LevelData.size(); ++i) {
        const LevelDataDefine &x = a.LevelData[i], &y = b.LevelData[i];
        if (x.List != y.List || x.ID != y.ID || x.Success_condition != y.Success_condition ||
            x.Level_map != y.Level_map || x.Level_step != y.Level_step) {
            return false;
        }
    }
    for (size_t i = 0; i < a.language.size(); ++i) {
        for (const languageDefine::Column& column : languageDefine::kFields) {
            if (a.language[i].*column.member != b.language[i].*column.member) return false;
        }
    }
    return true;
}

void DecodeFile(const std::vector<uint8_t>& file) {
    Table table;
    std::vector<TableRowRef> order;
    const TableLoadResult result = DecodeTableFile(file, table, &order);
    Check(result.status != TableLoadStatus::FileMissing);
    if (!result.Ok()) {
        Check(table.LevelData.empty() && table.language.empty() && order.empty());
        Check(!result.message.empty());
        if (result.status == TableLoadStatus::OutOfBound) Check(result.errorOffset <= file.size());
        return;
    }
    Check(order.size() == table.LevelData.size() + table.language.size());
    for (const TableRowRef& ref : order) {
        Check(ref.index < (ref.kind == TableRowRef::Level ? table.LevelData.size() : table.language.size()));
    }
    if (!table.LevelData.empty()) {
        const LevelDataDefine* first = table.GetLevelInfo(table.LevelData.front().List);
        Check(first == &table.LevelData.front());
    }
    // What was read is written back the same way.
    Table again;
    Check(DecodeTableFile(MakeTableFile(EncodeTableBody(table)), again).Ok());
    Check(SameValues(table, again));
}

void RunScript(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const size_t scriptLength = data[0] % 32;
    const size_t split = std::min(size, 1 + scriptLength);
    const std::vector<uint8_t> bytes(data + split, data + size);
    TableReader reader(bytes);
    for (size_t i = 1; i < split; ++i) {
        const size_t before = reader.Position();
        switch (data[i] % 11) {
            case 0: reader.ReadTag(); break;
            case 1: reader.ReadInt32(); break;
            case 2: reader.ReadInt64(); break;
            case 3: reader.ReadUInt32(); break;
            case 4: reader.ReadUInt64(); break;
            case 5: reader.ReadFloat(); break;
            case 6: Check(reader.ReadString().size() <= bytes.size()); break;
            case 7: reader.ReadBool(); break;
            case 8: Check(reader.ReadBytes().size() <= bytes.size()); break;
            case 9: reader.ReadRecord<LevelDataDefine>(LevelDataDefine::DecodeField); break;
            case 10: reader.ReadRecord<languageDefine>(languageDefine::DecodeField); break;
        }
        Check(reader.Position() >= before && reader.Position() <= reader.Bound());
        Check(reader.Bound() == bytes.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        DecodeFile({});
        return 0;
    }
    const uint8_t mode = data[0] % 3;
    if (mode == 2) {
        RunScript(data + 1, size - 1);
        return 0;
    }
    const std::vector<uint8_t> rest(data + 1, data + size);
    DecodeFile(mode == 0 ? rest : MakeTableFile(rest));
    return 0;
}
