/*
 * Loads the combined table file into memory and passes its texts on to localization. InitData()
 * builds the path from the resource root, reads the whole file and gives the bytes to the overload
 * that decodes them; that one fills `config` and `_result`, logs the outcome and, on success only,
 * runs ProcessLanguage(). The root and the feed live in function-level statics behind the static
 * setters, so both have to be set before InitData() for a load to find its file and deliver its
 * texts.
 */
#include "game/data/ExcelDataMgr.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

namespace {
constexpr std::string_view kTag = "ExcelDataMgr";

// A function-local static is built on first use, so a setter called during another file's static
// initialization still finds a live object.
std::filesystem::path& ResourceRootSlot() {
    static std::filesystem::path root;
    return root;
}

ExcelDataMgr::LanguageFeed& FeedSlot() {
    static ExcelDataMgr::LanguageFeed feed;
    return feed;
}

/// The whole file, or an error text.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    // The error_code overload keeps a failing file query from throwing. A folder ends here too and
    // is reported as not existing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = eng::StrFormat("the data table file {0} does not exist", path.string());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = eng::StrFormat("the data table file {0} cannot be opened", path.string());
        return false;
    }
    in.seekg(0, std::ios::end);
    // tellg() gives -1 on a failed stream; the cast to size_t below would turn that into a huge
    // size, hence the test in between.
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) {
        error = eng::StrFormat("the data table file {0} cannot be read", path.string());
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    // An empty file counts as read, with no bytes, so it is the decoder that judges it.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = eng::StrFormat("the data table file {0} cannot be read", path.string());
        return false;
    }
    return true;
}
}  // namespace

// ProcessLanguage() looks these names up in languageDefine::kFields, so the spelling must match
// there. The order is independent of the file's field order, where c_portuguese follows c_korean.
const std::array<std::string_view, 13> ExcelDataMgr::kLanguageOrder = {
    "c_english", "c_chs",     "c_cht",     "c_japanese", "c_korean",  "c_thai",   "c_vietnamese",
    "c_indonesia", "c_spanish", "c_portuguese", "c_french", "c_russian", "c_german",
};

void ExcelDataMgr::SetResourceRoot(std::filesystem::path root) { ResourceRootSlot() = std::move(root); }

std::filesystem::path ExcelDataMgr::ConfigPath() {
    const std::filesystem::path& root = ResourceRootSlot();
    // Without this test the result would be the bare file name, which resolves against the working
    // directory.
    if (root.empty()) return {};
    return root / kConfigFileName;
}

void ExcelDataMgr::SetLanguageFeed(LanguageFeed feed) { FeedSlot() = std::move(feed); }

const TableLoadResult& ExcelDataMgr::InitData() {
    const std::filesystem::path path = ConfigPath();
    std::vector<uint8_t> bytes;
    std::string error;
    if (path.empty()) {
        error = "no resource root is set, so the data table file cannot be found";
    } else if (ReadWholeFile(path, bytes, error)) {
        return InitData(bytes);
    }
    config = Table();
    _result = TableLoadResult{};
    _result.status = TableLoadStatus::FileMissing;
    _result.message = error;
    eng::Log::Info(kTag, error);  // fatal: start-up says it
    return _result;
}

const TableLoadResult& ExcelDataMgr::InitData(std::span<const uint8_t> bytes) {
    // DecodeTableFile() empties `config` before it decodes, so a failed load also drops the rows
    // of an earlier one, and pointers to them end here.
    _result = DecodeTableFile(bytes, config);
    switch (_result.status) {
        case TableLoadStatus::Ok:
            if (_result.skippedTags > 0) {
                eng::Log::Warning(kTag, eng::StrFormat("the data table file holds {0} unknown tags; they were skipped",
                                                       _result.skippedTags));
            }
            eng::Log::Info(kTag, eng::StrFormat("{0} level rows, {1} text rows", config.LevelData.size(),
                                                config.language.size()));
            ProcessLanguage();
            break;
        // Fatal: start-up says it in one line naming the file; the details are for --log.
        case TableLoadStatus::HeaderFailed:
            eng::Log::Info(kTag, kCombineFileCrackMessage);
            eng::Log::Info(kTag, eng::StrFormat("header check result {0} ({1})", static_cast<int>(_result.header),
                                                HeaderResultName(_result.header)));
            break;
        case TableLoadStatus::OutOfBound:
            eng::Log::Info(kTag, TableReader::kOutOfBoundMessage);
            eng::Log::Info(kTag, eng::StrFormat("the data table file is damaged at byte {0}", _result.errorOffset));
            break;
        // The path overload records a missing file itself and returns without coming through this
        // switch.
        case TableLoadStatus::FileMissing:
            break;
    }
    return _result;
}

void ExcelDataMgr::ProcessLanguage() {
    const LanguageFeed& feed = FeedSlot();
    if (!feed.AddLanguage) {
        eng::Log::Warning(kTag, "no localization is connected; the texts are not handed on");
    }
    for (const languageDefine& row : config.language) {
        for (std::string_view language : kLanguageOrder) {
            const std::string* text = row.Find(language);
            if (!text || text->empty()) {
                eng::Log::Error(kTag, eng::StrFormat("text \"{0}\" has no {1} text; its later languages are skipped",
                                                     row.ID, language));
                // Leaves this row only; the next one starts again at c_english. With c_english and
                // c_chs filled and c_cht empty, the feed gets two texts, and c_japanese to
                // c_german are not handed on even when filled.
                break;
            }
            if (feed.AddLanguage) feed.AddLanguage(language, row.ID, *text);
        }
    }
    // Each callback is tested on its own, because calling an empty std::function throws.
    if (feed.CheckSystemLanguage) feed.CheckSystemLanguage(false);
}
