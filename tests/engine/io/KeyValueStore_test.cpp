/*
 * Exercises a key-value store kept in a SQLite file, using real files in a temporary folder that
 * each test creates and deletes. The base fixture captures the store's log messages, so tests can
 * check what was reported as well as what was saved. Most tests write through one store, let it
 * close at the end of a block, and open a second one on the same path to see what reached the
 * disk. Trouble comes from damaged files, a size limit, a second connection holding the write
 * lock, a SQLite VFS that injects disk errors, and a killed child process. The log sink and the
 * injected fault are global, so they have to be reset before the next test.
 */
#include "engine/io/KeyValueStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace {
namespace fs = std::filesystem;
using eng::KeyValueStore;
using eng::KeyValueStoreOptions;
using ::testing::AllOf;
using ::testing::HasSubstr;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Fills a string from a linear congruential generator, so the same size and seed give the same
// bytes on each run. The byte is taken from bits 16 to 23 because the low bits of such a generator
// repeat quickly. With seed 1 the first state is 1103527590, which shifts to 0x41C6 and yields the
// byte 0xC6.
std::string Noise(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Runs SQL on the file through a connection of its own, as another process would.
void RawExec(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite allocates the message itself, so it must be released with sqlite3_free, which accepts
    // null when there was no error.
    sqlite3_free(error);
    sqlite3_close(db);
}

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // afterwards holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "pomelade-kv-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
        m_File = m_Dir / KeyValueStore::kPrefsFileName;
        eng::Log::SetEnabled(true);
        // The sink captures this fixture, so it must not outlive the test. Errors and infos are
        // kept in separate lists because tests count them exactly.
        eng::Log::SetSink([this](eng::LogLevel level, std::string_view, std::string_view message) {
            if (level == eng::LogLevel::Error) m_Errors.emplace_back(message);
            if (level == eng::LogLevel::Info) m_Infos.emplace_back(message);
        });
    }
    void TearDown() override {
        // The sink goes first, as it points into this object. The error_code overload of
        // remove_all keeps a failed cleanup from throwing.
        eng::Log::SetSink({});
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }

    // The damaged files moved aside, without their -wal/-shm companions.
    std::vector<fs::path> AsideFiles() const {
        // regex_match has to cover the whole name, so a companion ending in -wal or -shm is left
        // out. The optional last group admits a counter after the two digit groups, as in "-2".
        // The file name is spelled out here and must agree with kPrefsFileName.
        static const std::regex kAsideName(R"(prefs\.sqlite3\.damaged-\d{8}-\d{6}(-\d+)?)");
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_Dir)) {
            if (std::regex_match(entry.path().filename().string(), kAsideName)) found.push_back(entry.path());
        }
        // directory_iterator promises no order, so the names are sorted to give the same result on
        // each run.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path m_Dir;
    fs::path m_File;
    std::vector<std::string> m_Errors;
    std::vector<std::string> m_Infos;
};

// ---- values ----------------------------------------------------------------------------------------

TEST_F(KeyValueStoreTest, ValuesRoundTripAndSurviveReopen) {
    const std::string big = Noise(1 << 20, 7);
    // The explicit length keeps the NUL and the b; building from the pointer alone would stop
    // after the a.
    const std::string withNul("a\0b", 3);
    const std::string utf8 = "Päärynä 🍐 — 梨";
    const std::string sneaky = "x'); DROP TABLE kv; --";
    // This is 1099511627779, too wide for 32 bits. Cut down to an int it would read as 3, so the
    // low part makes truncation visible.
    const std::int64_t wide = (std::int64_t{1} << 40) + 3;

    // The same checks run on the store that wrote the values and on a reopened one, so a value
    // that lived only in memory would fail the second time.
    auto expectAll = [&](const KeyValueStore& store) {
        EXPECT_EQ(store.GetInt("zero", 9), 0);
        EXPECT_EQ(store.GetInt("max", 0), std::numeric_limits<int>::max());
        EXPECT_EQ(store.GetInt("min", 0), std::numeric_limits<int>::min());
        EXPECT_EQ(store.GetInt64("wide", 0), wide);
        // Exact equality is intended: widening a float to SQLite's double and narrowing it again
        // loses nothing.
        EXPECT_EQ(store.GetFloat("volume", 0.0f), 0.8f);
        EXPECT_EQ(store.GetString("empty", "default"), "");
        EXPECT_EQ(store.GetString("utf8"), utf8);
        EXPECT_EQ(store.GetString("nul"), withNul);
        EXPECT_EQ(store.GetString("big"), big);
        EXPECT_EQ(store.GetString(""), "value under the empty key");
        // A default string_view has a null data pointer while "" does not, yet both must name the
        // same key.
        EXPECT_EQ(store.GetString(std::string_view{}), "value under the empty key");
        EXPECT_EQ(store.GetString(sneaky), sneaky);
        EXPECT_EQ(store.GetString(utf8), "utf8 key");
    };
    {
        KeyValueStore store(m_File);
        ASSERT_TRUE(store.IsPersistent());
        EXPECT_TRUE(store.SetInt("zero", 0));
        EXPECT_TRUE(store.SetInt("max", std::numeric_limits<int>::max()));
        EXPECT_TRUE(store.SetInt("min", std::numeric_limits<int>::min()));
        EXPECT_TRUE(store.SetInt64("wide", wide));
        EXPECT_TRUE(store.SetFloat("volume", 0.8f));
        // A null data pointer must still be stored as empty text. If it became an SQL NULL or a
        // missing row, the later read could return "default".
        EXPECT_TRUE(store.SetString("empty", std::string_view{}));
        EXPECT_TRUE(store.SetString("utf8", utf8));
        EXPECT_TRUE(store.SetString("nul", withNul));
        EXPECT_TRUE(store.SetString("big", big));
        EXPECT_TRUE(store.SetString(std::string_view{}, "value under the empty key"));
        EXPECT_TRUE(store.SetString(sneaky, sneaky));
        EXPECT_TRUE(store.SetString(utf8, "utf8 key"));
        expectAll(store);
    }
    KeyValueStore reopened(m_File);
    expectAll(reopened);
    EXPECT_THAT(m_Errors, ::testing::IsEmpty());
}

TEST_F(KeyValueStoreTest, MissingKeysAndOtherTypesReadAsTheDefault) {
    KeyValueStore store(m_File);
    store.SetInt("count", 12);
    store.SetString("digits", "12");
    store.SetFloat("ratio", 2.0f);
    // 2^33 is 8589934592, beyond the range of int, so GetInt must fall back to its default while
    // GetInt64 returns the value.
    store.SetInt64("huge", std::int64_t{1} << 33);

    EXPECT_EQ(store.GetInt("missing", 7), 7);
    EXPECT_EQ(store.GetString("missing", "none"), "none");
    EXPECT_FALSE(store.HasKey("missing"));

    EXPECT_EQ(store.GetString("count", "d"), "d");
    EXPECT_EQ(store.GetFloat("count", -1.0f), -1.0f);
    EXPECT_EQ(store.GetInt("digits", -1), -1);  // no conversion from text
    // Even 2.0, a whole number, is not converted when it is read as an int.
    EXPECT_EQ(store.GetInt("ratio", -1), -1);
    EXPECT_EQ(store.GetInt("huge", -1), -1);  // does not fit an int
    EXPECT_EQ(store.GetInt64("huge", -1), std::int64_t{1} << 33);
    EXPECT_EQ(store.GetInt64("count", -1), 12);  // int and int64 are one type

    // A new type replaces the old one under the same key.
    store.SetString("count", "twelve");
    EXPECT_EQ(store.GetInt("count", -1), -1);
    EXPECT_EQ(store.GetString("count"), "twelve");

    // NaN could not be read back, so it is refused and the old value stays.
    EXPECT_FALSE(store.SetFloat("ratio", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(store.GetFloat("ratio", 0.0f), 2.0f);
}

TEST_F(KeyValueStoreTest, DeletesPersist) {
    {
        KeyValueStore store(m_File);
        store.SetInt("a", 1);
        store.SetString("b", "two");
        EXPECT_TRUE(store.DeleteKey("b"));
        // Deleting a key that does not exist counts as success, because the file already is as the
        // caller wants it.
        EXPECT_TRUE(store.DeleteKey("never set"));
        EXPECT_TRUE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("b"));
    }
    {
        KeyValueStore store(m_File);
        EXPECT_EQ(store.GetInt("a", 0), 1);
        EXPECT_FALSE(store.HasKey("b"));
        store.SetInt("c", 3);
        EXPECT_TRUE(store.DeleteAll());
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("c"));
    }
    KeyValueStore store(m_File);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("c"));
}

// Two stores are open on one file at once, and each must see the other's changes without being
// reopened.
TEST_F(KeyValueStoreTest, EveryReadSeesTheFileNotACopy) {
    KeyValueStore first(m_File);
    KeyValueStore second(m_File);
    first.SetInt("best", 100);
    EXPECT_EQ(second.GetInt("best", 0), 100);
    second.SetInt("best", 250);
    second.DeleteKey("gone");
    EXPECT_EQ(first.GetInt("best", 0), 250);
    first.SetString("gone", "x");
    // The second store has already deleted this key once, when it did not exist. It must delete
    // again now, since the first store has written the key in between.
    second.DeleteKey("gone");
    EXPECT_FALSE(first.HasKey("gone"));
}

// ---- damaged files ---------------------------------------------------------------------------------

struct Damage {
    // Also used as the test's name suffix, so it must be unique and made of characters GoogleTest
    // accepts there.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // path as an argument.
    void (*make)(const fs::path& file);
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

// Writes 300 values of 100 bytes, at least 30000 bytes of content, so the file spans many pages.
// The store is closed on return, which leaves the contents in the main file for the caller to
// damage.
void FillRealStore(const fs::path& file) {
    KeyValueStore store(file);
    for (int i = 0; i < 300; ++i)
        store.SetString(eng::StrFormat("key{0}", i), Noise(100, static_cast<unsigned>(i)));
}

const Damage kDamages[] = {
    {"NoiseOverARealStore",
     [](const fs::path& file) {
         FillRealStore(file);
         // The noise has the length of the file it replaces, so the size gives no hint of the
         // damage.
         WriteBytes(file, Noise(fs::file_size(file), 1));
     }},
    {"TextFile", [](const fs::path& file) { WriteBytes(file, "volume=3\nmusic=on\n"); }},
    {"CorruptPagesBehindAGoodHeader",
     [](const fs::path& file) {
         FillRealStore(file);
         std::string bytes = ReadBytes(file);
         // Makes sure there are pages behind the first one to corrupt; otherwise the case would
         // test nothing of the kind it names.
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // The first 4096 bytes stay intact, so the SQLite header still looks valid and the damage
         // shows only when later pages are read.
         bytes.replace(4096, bytes.size() - 4096, Noise(bytes.size() - 4096, 2));
         WriteBytes(file, bytes);
     }},
    {"TruncatedStore",
     [](const fs::path& file) {
         FillRealStore(file);
         // The first page survives and still describes the full-length database, while half of the
         // content is gone.
         fs::resize_file(file, fs::file_size(file) / 2);
     }},
    {"DatabaseOfAnotherShape", [](const fs::path& file) { RawExec(file, "CREATE TABLE kv (name, score);"); }},
};

class KeyValueStoreDamageTest : public KeyValueStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(KeyValueStoreDamageTest, IsMovedAsideKeptAndReplacedByAFreshStore) {
    GetParam().make(m_File);
    // A stale write-ahead log from the damaged file must go with it, not into the fresh one.
    WriteBytes(fs::path(m_File.string() + "-wal"), "old log");
    // Taken after the damage is done, so the file moved aside can be compared byte for byte with
    // what the store found.
    const std::string damagedBytes = ReadBytes(m_File);
    // Drops anything logged while the damaged file was being made, so the count below covers only
    // the reopening.
    m_Errors.clear();

    {
        KeyValueStore store(m_File);
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_FALSE(store.HasKey("key1"));
        EXPECT_TRUE(store.SetInt("fresh", 1));
    }

    const std::vector<fs::path> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    const fs::path& moved = aside[0];
    EXPECT_EQ(ReadBytes(moved), damagedBytes);
    // The log takes the moved file's new name plus -wal, so SQLite would still pair the two.
    EXPECT_EQ(ReadBytes(moved.string() + "-wal"), "old log");
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_THAT(m_Errors[0],
                AllOf(HasSubstr(m_File.string()), HasSubstr(moved.string()), HasSubstr("damaged")));

    m_Errors.clear();
    // The replacement must be an ordinary store by now: it opens without a new error and nothing
    // more is moved aside.
    KeyValueStore reopened(m_File);
    EXPECT_EQ(reopened.GetInt("fresh", 0), 1);
    EXPECT_THAT(m_Errors, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(KeyValueStore, KeyValueStoreDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& param) { return std::string(param.param.name); });

// Both moves can happen within the same second, so a time stamp alone would not keep the names
// apart.
TEST_F(KeyValueStoreTest, ASecondDamagedFileNeverOverwritesTheFirst) {
    WriteBytes(m_File, "first damaged file");
    { KeyValueStore store(m_File); }
    WriteBytes(m_File, "second damaged file");
    { KeyValueStore store(m_File); }

    const std::vector<fs::path> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
    // Compared without order, because the sorted names need not follow the order in which the
    // files were moved.
    EXPECT_THAT(contents, ::testing::UnorderedElementsAre("first damaged file", "second damaged file"));
}

TEST_F(KeyValueStoreTest, AFolderInTheWayIsMovedAside) {
    // SQLite cannot open a directory as a database, so the folder has to be moved away whole, with
    // its contents, before a store can be created.
    fs::create_directory(m_File);
    WriteBytes(m_File / "note", "kept");
    KeyValueStore store(m_File);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_TRUE(store.SetInt("k", 1));
    const std::vector<fs::path> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0] / "note"), "kept");
}

TEST_F(KeyValueStoreTest, RunsInMemoryWhenNoFileCanBeMade) {
    // A file where the folder should be stops even root from creating the store.
    const fs::path blocker = m_Dir / "blocker";
    WriteBytes(blocker, "not a folder");
    // In the first path the parent is a regular file; in the second it does not exist, and the
    // store must not create it.
    for (const fs::path& file : {blocker / "prefs.sqlite3", m_Dir / "missing" / "prefs.sqlite3"}) {
        m_Errors.clear();
        KeyValueStore store(file);
        EXPECT_FALSE(store.IsPersistent());
        ASSERT_EQ(m_Errors.size(), 1u) << file;
        EXPECT_THAT(m_Errors[0], AllOf(HasSubstr(file.string()), HasSubstr("in memory")));
        // Not on the disk, but readable for the rest of the run.
        EXPECT_FALSE(store.SetInt("best", 42));
        EXPECT_EQ(store.GetInt("best", 0), 42);
    }
    EXPECT_EQ(ReadBytes(blocker), "not a folder");
    EXPECT_FALSE(fs::exists(m_Dir / "missing"));
    EXPECT_TRUE(AsideFiles().empty());
}

// ---- failed writes ---------------------------------------------------------------------------------

TEST_F(KeyValueStoreTest, AWriteThatDoesNotFitStaysReadableAndOthersStillSave) {
    // At 200 KiB this cannot fit under the 64 KiB limit set below, however the pages are laid out.
    const std::string replay = Noise(200 * 1024, 3);
    {
        KeyValueStoreOptions options;
        options.maxFileBytes = 64 * 1024;  // a full disk, as far as this file can tell
        KeyValueStore store(m_File, options);
        ASSERT_TRUE(store.IsPersistent());
        store.SetInt("volume", 2);

        EXPECT_FALSE(store.SetString("replay", replay));
        ASSERT_EQ(m_Errors.size(), 1u);
        EXPECT_THAT(m_Errors[0], AllOf(HasSubstr("'replay'"), HasSubstr("SQLITE_FULL")));
        EXPECT_EQ(store.GetString("replay"), replay);
        EXPECT_TRUE(store.HasKey("replay"));
        // The failed value is held in memory and counted as unsaved, which is why the reads above
        // still find it.
        EXPECT_EQ(store.UnsavedCount(), 1u);

        // The big value still does not fit, but a small one does.
        EXPECT_TRUE(store.SetInt("volume", 3));
        EXPECT_EQ(store.GetString("replay"), replay);
        // Cleared just before the store goes out of scope, so the one error counted after the
        // block comes from its destructor.
        m_Errors.clear();
    }
    // Closing says which value never reached the disk.
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_THAT(m_Errors[0], HasSubstr("'replay'"));

    KeyValueStore reopened(m_File);
    EXPECT_EQ(reopened.GetInt("volume", 0), 3);
    // The pending value lived only in the closed store, so the file never learned of it.
    EXPECT_FALSE(reopened.HasKey("replay"));
}

class KeyValueStoreLockedTest : public KeyValueStoreTest {
protected:
    // Another process (a second copy of the game) holds the write lock until Release().
    void Hold() {
        ASSERT_EQ(sqlite3_open(m_File.c_str(), &m_Other), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, without needing a write. The store's own
        // writes then fail with SQLITE_BUSY, while it can still read.
        ASSERT_EQ(sqlite3_exec(m_Other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void Release() {
        sqlite3_exec(m_Other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_Other);
        m_Other = nullptr;
    }
    void TearDown() override {
        // A test that stops at a fatal assertion may leave the lock held, so the connection is
        // closed here before the base class deletes the folder.
        if (m_Other != nullptr) Release();
        KeyValueStoreTest::TearDown();
    }
    static KeyValueStoreOptions Impatient() {
        KeyValueStoreOptions options;
        // Blocked writes give up after 20 ms, so the tests that expect SQLITE_BUSY stay quick.
        options.busyTimeoutMs = 20;
        return options;
    }
    sqlite3* m_Other = nullptr;
};

TEST_F(KeyValueStoreLockedTest, FailedChangesStayVisibleAndGoOutWithTheNextWrite) {
    {
        KeyValueStore store(m_File, Impatient());
        store.SetString("name", "Pip");
        store.SetInt("best", 10);
        Hold();

        EXPECT_FALSE(store.SetInt("best", 900));
        EXPECT_FALSE(store.DeleteKey("name"));
        ASSERT_EQ(m_Errors.size(), 2u);
        EXPECT_THAT(m_Errors[0], AllOf(HasSubstr("'best'"), HasSubstr("SQLITE_BUSY")));
        EXPECT_THAT(m_Errors[1], AllOf(HasSubstr("'name'"), HasSubstr("SQLITE_BUSY")));
        // The file still holds 10 and the name at this point. Reads put the unsaved changes on top
        // of it, and a pending delete hides the stored key.
        EXPECT_EQ(store.GetInt("best", 0), 900);
        EXPECT_FALSE(store.HasKey("name"));
        EXPECT_EQ(store.UnsavedCount(), 2u);

        Release();
        // One successful write also carries the two pending changes, so the unsaved count drops
        // from 2 to 0 and one info message mentions them.
        EXPECT_TRUE(store.SetInt("volume", 5));
        EXPECT_EQ(store.UnsavedCount(), 0u);
        ASSERT_EQ(m_Infos.size(), 1u);
        EXPECT_THAT(m_Infos[0], HasSubstr("2 earlier"));
    }
    KeyValueStore reopened(m_File);
    EXPECT_EQ(reopened.GetInt("best", 0), 900);
    EXPECT_FALSE(reopened.HasKey("name"));
    EXPECT_EQ(reopened.GetInt("volume", 0), 5);
}

// Pending changes must be replayed in the order they were made. If the clear ran after the write
// of "c", it would delete that new value as well.
TEST_F(KeyValueStoreLockedTest, AFailedClearAllKeepsItsPlaceBeforeLaterValues) {
    {
        KeyValueStore store(m_File, Impatient());
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        Hold();

        EXPECT_FALSE(store.DeleteAll());
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_FALSE(store.SetInt("c", 3));
        EXPECT_EQ(store.GetInt("c", 0), 3);
        EXPECT_FALSE(store.HasKey("b"));
        // The lock has to be gone before the block ends, since the store's destructor makes the
        // last attempt to save.
        Release();
        // No further write: closing the store gets the changes out.
    }
    KeyValueStore reopened(m_File);
    EXPECT_FALSE(reopened.HasKey("a"));
    EXPECT_FALSE(reopened.HasKey("b"));
    EXPECT_EQ(reopened.GetInt("c", 0), 3);
}

// ---- a disk that fails -----------------------------------------------------------------------------

// A VFS in front of the real one that makes the disk fail the way a full, broken or read-only
// disk does. Installed as the default while a test runs.
class FaultyDisk {
public:
    // Full fails writes and the mapping of shared memory, ReadError fails reads, and WalCannotOpen
    // refuses to open the log. ReadOnly opens the main file for reading only and refuses the other
    // files.
    enum class Fault { None, Full, ReadError, WalCannotOpen, ReadOnly };

    // Copies the real VFS and replaces only the name, the file size and xOpen, so deleting files,
    // checking paths and the like still run the real code. The final 1 makes it the default, which
    // is how stores use it without knowing. The state is static, so one instance may exist at a
    // time.
    FaultyDisk() {
        s_Real = sqlite3_vfs_find(nullptr);
        s_Vfs = *s_Real;
        s_Vfs.zName = "pomelade-faulty";
        // SQLite allocates this many bytes for each open file. They must hold the shim and, right
        // behind it, the real VFS's own file object.
        s_Vfs.szOsFile = static_cast<int>(sizeof(File)) + s_Real->szOsFile;
        s_Vfs.xOpen = &Open;
        sqlite3_vfs_register(&s_Vfs, 1);
    }
    ~FaultyDisk() {
        // The real VFS becomes the default again first; unregistering the current default would
        // leave SQLite to pick a successor on its own.
        sqlite3_vfs_register(s_Real, 1);
        sqlite3_vfs_unregister(&s_Vfs);
    }
    // Most faults are looked up on each call, so they also affect files that are already open.
    // WalCannotOpen acts only when a file is opened.
    static void Set(Fault fault) { s_Fault = fault; }

private:
    struct File {
        // Must stay the first member, because SQLite passes a sqlite3_file pointer that is cast
        // back to File.
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static const sqlite3_io_methods* M(sqlite3_file* f) { return Real(f)->pMethods; }

    // Opens the real file behind the shim and gives SQLite a method table that forwards to it,
    // with the fault checks in between.
    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* shim = reinterpret_cast<File*>(file);
        // SQLite calls xClose after a failed open if pMethods is set, so it stays null until there
        // is a file to close.
        shim->base.pMethods = nullptr;
        // Points just past the shim, into the extra space reserved through szOsFile.
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        const bool mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        if (s_Fault == Fault::WalCannotOpen && (flags & SQLITE_OPEN_WAL) != 0) return SQLITE_CANTOPEN;
        if (s_Fault == Fault::ReadOnly) {
            if (!mainDb) return SQLITE_CANTOPEN;
            // Replaces the read-write and create flags with read-only, so the real VFS itself
            // opens the file without write access.
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        const int rc = s_Real->xOpen(s_Real, name, shim->real, flags, outFlags);
        // Without methods the real file was not opened, so the shim's pointer stays null as well
        // and the result code is passed on.
        if (shim->real->pMethods == nullptr) return rc;
        // Starts from the real table to keep its version number, then replaces the methods one by
        // one. The real ones expect their own file object, so each wrapper translates the pointer
        // through Real(f) before calling on.
        s_Io = *shim->real->pMethods;
        s_Io.xClose = [](sqlite3_file* f) { return M(f)->xClose(Real(f)); };
        s_Io.xRead = [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
            if (s_Fault == Fault::ReadError) return SQLITE_IOERR_READ;
            return M(f)->xRead(Real(f), out, n, at);
        };
        s_Io.xWrite = [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
            if (s_Fault == Fault::Full) return SQLITE_FULL;
            if (s_Fault == Fault::ReadOnly) return SQLITE_READONLY;
            return M(f)->xWrite(Real(f), in, n, at);
        };
        s_Io.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return M(f)->xTruncate(Real(f), size); };
        s_Io.xSync = [](sqlite3_file* f, int syncFlags) { return M(f)->xSync(Real(f), syncFlags); };
        s_Io.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return M(f)->xFileSize(Real(f), size); };
        s_Io.xLock = [](sqlite3_file* f, int level) { return M(f)->xLock(Real(f), level); };
        s_Io.xUnlock = [](sqlite3_file* f, int level) { return M(f)->xUnlock(Real(f), level); };
        s_Io.xCheckReservedLock = [](sqlite3_file* f, int* out) { return M(f)->xCheckReservedLock(Real(f), out); };
        s_Io.xFileControl = [](sqlite3_file* f, int op, void* arg) { return M(f)->xFileControl(Real(f), op, arg); };
        s_Io.xSectorSize = [](sqlite3_file* f) { return M(f)->xSectorSize(Real(f)); };
        s_Io.xDeviceCharacteristics = [](sqlite3_file* f) { return M(f)->xDeviceCharacteristics(Real(f)); };
        // A full tmpfs fails the shared-memory index first.
        s_Io.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            if (s_Fault == Fault::Full) return SQLITE_IOERR_SHMSIZE;
            if (s_Fault == Fault::ReadOnly) return SQLITE_READONLY_CANTINIT;
            return M(f)->xShmMap(Real(f), page, size, extend, out);
        };
        s_Io.xShmLock = [](sqlite3_file* f, int at, int n, int lockFlags) { return M(f)->xShmLock(Real(f), at, n, lockFlags); };
        s_Io.xShmBarrier = [](sqlite3_file* f) { M(f)->xShmBarrier(Real(f)); };
        s_Io.xShmUnmap = [](sqlite3_file* f, int drop) { return M(f)->xShmUnmap(Real(f), drop); };
        // A null pointer with SQLITE_OK is how a VFS says that nothing is mapped, and SQLite then
        // falls back to xRead.
        s_Io.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            *out = nullptr;  // every read goes through xRead, where faults are made
            (void)f, (void)at, (void)n;
            return SQLITE_OK;
        };
        s_Io.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
            return p == nullptr ? SQLITE_OK : M(f)->xUnfetch(Real(f), at, p);
        };
        // Set last, once the table is filled, as this is what marks the file as open to SQLite.
        shim->base.pMethods = &s_Io;
        return rc;
    }

    // Static because SQLite's callbacks are plain function pointers, and the lambdas used for them
    // cannot capture an object.
    static inline sqlite3_vfs* s_Real = nullptr;
    static inline sqlite3_vfs s_Vfs{};
    static inline sqlite3_io_methods s_Io{};
    static inline std::atomic<Fault> s_Fault{Fault::None};
};

struct DiskFaultCase {
    const char* name;
    FaultyDisk::Fault fault;
    bool valuesReadable;  // whether the file's values can still be read while the disk fails
};

class KeyValueStoreDiskFaultTest : public KeyValueStoreTest,
                                   public ::testing::WithParamInterface<DiskFaultCase> {
protected:
    // The fault is static and would carry over into the next test, so it is cleared even when a
    // test stops early.
    void TearDown() override {
        FaultyDisk::Set(FaultyDisk::Fault::None);
        KeyValueStoreTest::TearDown();
    }
    // As a member it is installed before SetUp and removed after TearDown, so it outlives the
    // stores that a test body opens.
    FaultyDisk m_Disk;
};

const DiskFaultCase kDiskFaults[] = {
    {"Full", FaultyDisk::Fault::Full, true},
    {"ReadError", FaultyDisk::Fault::ReadError, false},
    {"WalCannotOpen", FaultyDisk::Fault::WalCannotOpen, true},
    {"ReadOnly", FaultyDisk::Fault::ReadOnly, true},
};

TEST_P(KeyValueStoreDiskFaultTest, KeepsTheFileAndSavesOnceTheDiskWorksAgain) {
    {
        KeyValueStore store(m_File);
        store.SetInt("best", 1234);
        store.SetString("UserID", "pip-7");
    }
    // Read through a plain file stream, not through SQLite, so the injected faults do not affect
    // this comparison or the later one.
    const std::string before = ReadBytes(m_File);
    FaultyDisk::Set(GetParam().fault);
    {
        KeyValueStore store(m_File);
        EXPECT_FALSE(store.IsPersistent());
        ASSERT_EQ(m_Errors.size(), 1u);
        EXPECT_THAT(m_Errors[0], AllOf(HasSubstr(m_File.string()), HasSubstr("kept in memory")));
        // A failing disk must not be mistaken for a damaged file: nothing is moved aside and the
        // bytes stay as they were.
        EXPECT_TRUE(AsideFiles().empty());
        EXPECT_EQ(ReadBytes(m_File), before);
        if (GetParam().valuesReadable) {
            EXPECT_EQ(store.GetInt("best", 0), 1234);
            EXPECT_EQ(store.GetString("UserID"), "pip-7");
        }

        EXPECT_FALSE(store.SetInt("best", 2000));
        EXPECT_EQ(store.GetInt("best", 0), 2000);
        EXPECT_EQ(store.UnsavedCount(), 1u);

        FaultyDisk::Set(FaultyDisk::Fault::None);
        // The next write after the disk recovers reaches the file again and takes the pending
        // "best" along, so the store turns persistent without being reopened.
        EXPECT_TRUE(store.SetInt("games", 3));
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_EQ(store.UnsavedCount(), 0u);
        // For ReadError this value could not be expected earlier; now it must come from the file,
        // which shows that the old contents were kept.
        EXPECT_EQ(store.GetString("UserID"), "pip-7");
    }
    KeyValueStore reopened(m_File);
    EXPECT_EQ(reopened.GetInt("best", 0), 2000);
    EXPECT_EQ(reopened.GetInt("games", 0), 3);
    EXPECT_EQ(reopened.GetString("UserID"), "pip-7");
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(KeyValueStoreTest, ChangesMadeWhileTheDiskFailsGoOutWhenTheStoreCloses) {
    // Declared before the stores, so it is destroyed after them and no open file is left without
    // its VFS.
    FaultyDisk disk;
    { KeyValueStore(m_File).SetInt("best", 1); }
    FaultyDisk::Set(FaultyDisk::Fault::Full);
    {
        KeyValueStore store(m_File);
        EXPECT_FALSE(store.SetInt("best", 5));
        // The disk works again but no further write follows, so the destructor alone has to save
        // the pending 5.
        FaultyDisk::Set(FaultyDisk::Fault::None);
    }
    EXPECT_EQ(KeyValueStore(m_File).GetInt("best", 0), 5);
}

INSTANTIATE_TEST_SUITE_P(KeyValueStore, KeyValueStoreDiskFaultTest, ::testing::ValuesIn(kDiskFaults),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- a killed process ------------------------------------------------------------------------------

// Waits for one committed index from the child; false at end of stream or after 10 s.
bool ReadIndex(int fd, int& index) {
    // poll also wakes when the other end is closed. The read then returns 0, which is not the size
    // of an int, and the result is false.
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) return false;
    return read(fd, &index, sizeof index) == static_cast<ssize_t>(sizeof index);
}

// The child writes k0, k1 and so on, and reports each index through a pipe once its write has
// returned true. The parent kills it after 40 reports and then expects each reported value in the
// file.
TEST_F(KeyValueStoreTest, EveryCommitSurvivesSigkill) {
    // Far more writes than the 40 awaited, so the child should still be busy when the signal
    // arrives.
    constexpr int kBurst = 1000000;
    constexpr int kKillAfter = 40;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        KeyValueStore store(m_File);
        for (int i = 0; i < kBurst; ++i) {
            // Leaves through _exit, so the child runs neither the store's destructor nor the rest
            // of the test program. Codes 2 and 3 tell a failed save from a failed report; in the
            // usual wait status they show up as 512 and 768.
            if (!store.SetInt(eng::StrFormat("k{0}", i), i)) _exit(2);
            if (write(pipeFds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
        }
        _exit(0);
    }
    // The parent must drop its copy of the write end, or the pipe would not reach its end when the
    // child dies and the drain loop would sit out the 10 s timeout.
    close(pipeFds[1]);

    std::vector<int> committed;
    int index = 0;
    while (committed.size() < kKillAfter && ReadIndex(pipeFds[0], index)) committed.push_back(index);
    kill(child, SIGKILL);
    // What the child reported before it died counts too.
    while (ReadIndex(pipeFds[0], index)) committed.push_back(index);
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that exited by itself would have closed down in another way and proved nothing about
    // a kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended on its own: " << status;
    ASSERT_GE(committed.size(), static_cast<std::size_t>(kKillAfter));
    // The child never closed its store: its log is still there to be recovered.
    EXPECT_TRUE(fs::exists(m_File.string() + "-wal"));

    KeyValueStore store(m_File);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_THAT(m_Errors, ::testing::IsEmpty());
    EXPECT_TRUE(AsideFiles().empty());
    for (std::size_t i = 0; i < committed.size(); ++i) {
        // Reports arrive in the order they were written, so index i must sit at position i. A gap
        // would mean the pipe was misread, not that a commit was lost.
        ASSERT_EQ(committed[i], static_cast<int>(i));
        ASSERT_EQ(store.GetInt(eng::StrFormat("k{0}", i), -1), static_cast<int>(i)) << "lost commit " << i;
    }
}

}  // namespace
