/*
 * Tests Registry, a store of keys and typed values kept in an SQLite file. Open returns a registry
 * together with a problem text. Keys are backslash-separated paths matched without regard to case,
 * and each value carries a type number and raw bytes. Transaction wraps a store's changes, nests
 * by joining the outer one, and rolls back unless committed; Open's optional second argument is a
 * busy timeout in milliseconds. Further tests cover two connections and two processes writing one
 * file, damaged, foreign, read-only and locked files, the environment naming the default file and
 * timeout, and the UTF-16LE helpers.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <iterator>

#include "support/scoped_environment_variable.h"
#include "support/temp_folder.h"
#include "support/without_privileges.h"

namespace km::platform {
namespace {

// Each test gets its own folder; the store never touches the user's real one.
class RegistryFile : public ::testing::Test {
protected:

    // Opens the fixture's file and expects an empty problem text, so a test fails if the store was
    // damaged, foreign or forced into memory. The caller owns the returned store.
    std::unique_ptr<Registry> OpenStore() {
        auto result = Registry::Open(file_);
        EXPECT_EQ(result.problem, "");
        return std::move(result.registry);
    }

    // temp_ must be declared first, because folder_ and file_ are initialised from its path in
    // declaration order.
    km::test::TempFolder temp_;
    std::filesystem::path folder_ = temp_.Path();
    std::filesystem::path file_ = folder_ / "registry.sqlite3";
};

// Keeps only the low 8 bits of each int, so the test tables can be written as plain numbers such
// as 255.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

// Each store is closed at the end of its block before the next one opens, so the reads below come
// from the file.
TEST_F(RegistryFile, ValuesOfEveryTypeSurviveReopening) {
    {
        auto store = OpenStore();
        ASSERT_TRUE(store->CreateKey("Software\\tarsel\\kelvaMIRON\\1.0"));
        EXPECT_TRUE(store->SetString("Software\\tarsel\\kelvaMIRON\\1.0", "Title", "정사각형 x"));
        EXPECT_TRUE(store->SetDword("Software\\tarsel\\kelvaMIRON\\1.0", "Count", 0xA1B2C3D4u));
        const auto raw = Bytes({0, 1, 255, 0});
        EXPECT_TRUE(store->SetValue("Software\\tarsel\\kelvaMIRON\\1.0", "Raw", kRegBinary, raw));
        EXPECT_TRUE(store->SetValue("Software\\tarsel\\kelvaMIRON\\1.0", "Odd", 7, Bytes({9})));
        EXPECT_TRUE(store->SetString("Software\\tarsel\\kelvaMIRON\\1.0", "Empty", ""));
    }
    auto store = OpenStore();
    const std::string key = "Software\\tarsel\\kelvaMIRON\\1.0";
    EXPECT_EQ(store->QueryString(key, "Title"), "정사각형 x");
    // Strings are stored as UTF-16LE without a terminator: four Korean syllables, a space and 'x'
    // make 6 units, hence 12 bytes.
    EXPECT_EQ(store->QueryValue(key, "Title")->data, Utf16LeBytes("정사각형 x"));  // no NUL stored
    EXPECT_EQ(store->QueryValue(key, "Title")->data.size(), 12u);
    EXPECT_EQ(store->QueryDword(key, "Count"), 0xA1B2C3D4u);
    // DWORDs are stored little-endian, so 0xA1B2C3D4 becomes D4 C3 B2 A1.
    EXPECT_EQ(store->QueryValue(key, "Count")->data, Bytes({0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(store->QueryValue(key, "Raw"), (RegistryValue{"Raw", kRegBinary, Bytes({0, 1, 255, 0})}));
    // An unlisted type number such as 7 is kept as given, along with its bytes.
    EXPECT_EQ(store->QueryValue(key, "Odd"), (RegistryValue{"Odd", 7, Bytes({9})}));
    EXPECT_EQ(store->QueryString(key, "Empty"), "");
    // An empty string is still stored with the string type.
    EXPECT_EQ(store->QueryValue(key, "Empty")->type, kRegSz);
    // Wrong types and absent values are "not there", not a guessed value.
    EXPECT_EQ(store->QueryDword(key, "Raw"), std::nullopt);
    EXPECT_EQ(store->QueryString(key, "Count"), std::nullopt);
    EXPECT_EQ(store->QueryValue(key, "Missing"), std::nullopt);
    EXPECT_EQ(store->QueryValue("Software\\nowhere", "Title"), std::nullopt);
}

// Any spelling finds a key or value, but listings return the spelling used when it was first
// created.
TEST_F(RegistryFile, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling) {
    auto store = OpenStore();
    ASSERT_TRUE(store->CreateKey("Software\\Tarsel\\kelvaMIRON"));
    EXPECT_TRUE(store->KeyExists("SOFTWARE\\tarsel\\KELVAmiron"));
    EXPECT_TRUE(store->CreateKey("software\\TARSEL\\kelvamiron\\Preset1"));
    EXPECT_EQ(store->SubKeys("Software"), std::vector<std::string>{"Tarsel"});
    EXPECT_EQ(store->SubKeys("software\\tarsel"), std::vector<std::string>{"kelvaMIRON"});

    ASSERT_TRUE(store->SetString("Software\\Tarsel\\kelvaMIRON", "FrameFile", "a"));
    EXPECT_TRUE(store->SetString("SOFTWARE\\TARSEL\\KELVAMIRON", "FRAMEFILE", "b"));
    const auto values = store->Values("software\\tarsel\\kelvamiron");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "FrameFile");  // first spelling kept, content replaced
    EXPECT_EQ(store->QueryString("Software\\Tarsel\\kelvaMIRON", "framefile"), "b");
    EXPECT_TRUE(store->DeleteValue("Software\\Tarsel\\kelvaMIRON", "frameFILE"));
    // The first delete removed the value, so a second delete in another spelling finds nothing and
    // returns false.
    EXPECT_FALSE(store->DeleteValue("Software\\Tarsel\\kelvaMIRON", "FrameFile"));
}

TEST_F(RegistryFile, SubKeysComeInCaseInsensitiveOrderAndValuesInWritingOrder) {
    auto store = OpenStore();
    // Subkeys sort by case-folded name as plain strings, so "preset10" comes before "Preset2" and
    // digits come before letters.
    for (const char* name : {"preset10", "Preset2", "1.0", "preset1", "PRESET3", "b", "A"})
        ASSERT_TRUE(store->CreateKey(std::string("Software\\tarsel\\kelvaMIRON\\") + name));
    EXPECT_EQ(store->SubKeys("Software\\tarsel\\kelvaMIRON"),
              (std::vector<std::string>{"1.0", "A", "b", "preset1", "preset10", "Preset2", "PRESET3"}));

    const std::string key = "Software\\tarsel\\kelvaMIRON\\1.0";
    for (const char* name : {"Zeta", "alpha", "Mid"}) ASSERT_TRUE(store->SetString(key, name, name));
    // Values come back in the order they were first written. Rewriting "alpha" as "ALPHA" keeps
    // both its slot and its first spelling.
    ASSERT_TRUE(store->SetString(key, "ALPHA", "again"));  // a rewrite keeps its place
    std::vector<std::string> names;
    for (const auto& value : store->Values(key)) names.push_back(value.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
}

// A delete through a differently cased path removes the key and its child, but leaves the sibling
// preset1 alone. A second delete returns false because nothing is left.
TEST_F(RegistryFile, DeletingAKeyRemovesItsWholeSubtreeOnly) {
    auto store = OpenStore();
    ASSERT_TRUE(store->CreateKey("S\\k\\1.0\\deep"));
    ASSERT_TRUE(store->CreateKey("S\\k\\preset1"));
    ASSERT_TRUE(store->SetString("S\\k\\1.0\\deep", "v", "x"));
    ASSERT_TRUE(store->SetString("S\\k\\preset1", "Title", "kept"));
    EXPECT_TRUE(store->DeleteKey("s\\K\\1.0"));
    EXPECT_FALSE(store->KeyExists("S\\k\\1.0"));
    EXPECT_FALSE(store->KeyExists("S\\k\\1.0\\deep"));
    EXPECT_EQ(store->QueryString("S\\k\\preset1", "Title"), "kept");
    EXPECT_FALSE(store->DeleteKey("S\\k\\1.0"));
    // A re-created key starts empty: the old values went with the old key.
    ASSERT_TRUE(store->CreateKey("S\\k\\1.0\\deep"));
    EXPECT_TRUE(store->Values("S\\k\\1.0\\deep").empty());
}

// Writing into an absent key fails rather than creating the key, and listings of an absent key are
// empty.
TEST_F(RegistryFile, ValuesNeedAnExistingKey) {
    auto store = OpenStore();
    EXPECT_FALSE(store->SetString("Software\\absent", "v", "x"));
    EXPECT_FALSE(store->KeyExists("Software\\absent"));
    EXPECT_TRUE(store->Values("Software\\absent").empty());
    EXPECT_TRUE(store->SubKeys("Software\\absent").empty());
}

// An outer Transaction destroyed without Commit rolls back everything in it, including the inner
// one that did commit.
TEST_F(RegistryFile, TransactionWithoutCommitLeavesNothingBehind) {
    auto store = OpenStore();
    ASSERT_TRUE(store->CreateKey("K"));
    ASSERT_TRUE(store->SetString("K", "v", "old"));
    {
        Transaction outer(*store);
        ASSERT_TRUE(outer.IsActive());
        EXPECT_TRUE(store->SetString("K", "v", "new"));
        EXPECT_TRUE(store->CreateKey("K\\child"));
        {
            Transaction inner(*store);
            EXPECT_TRUE(store->SetString("K", "w", "inner"));
            EXPECT_TRUE(inner.Commit());  // joins the outer one, stored only with it
        }
        EXPECT_EQ(store->QueryString("K", "v"), "new");  // visible inside the transaction
    }
    // A fresh connection shows what the file holds, not what the first connection saw.
    auto reopened = OpenStore();
    EXPECT_EQ(reopened->QueryString("K", "v"), "old");
    EXPECT_EQ(reopened->QueryValue("K", "w"), std::nullopt);
    EXPECT_FALSE(reopened->KeyExists("K\\child"));

    {
        Transaction outer(*store);
        EXPECT_TRUE(store->SetString("K", "v", "committed"));
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(OpenStore()->QueryString("K", "v"), "committed");
}

// An inner Transaction dropped without Commit spoils the whole nest. The outer Commit then returns
// false, and the outer write is undone too.
TEST_F(RegistryFile, AFailedInnerTransactionUndoesTheOuterOne) {
    auto store = OpenStore();
    ASSERT_TRUE(store->CreateKey("K"));
    {
        Transaction outer(*store);
        EXPECT_TRUE(store->SetString("K", "v", "x"));
        { Transaction inner(*store); }  // abandoned
        EXPECT_FALSE(outer.Commit());
    }
    EXPECT_EQ(store->QueryValue("K", "v"), std::nullopt);
}

// Two connections take turns writing, and each commit must be visible to the other connection at
// once. The last round, i = 19, is odd, so "second" writes last.
TEST_F(RegistryFile, TwoStoresOnOneFileWriteInTurn) {
    auto first = OpenStore();
    auto second = OpenStore();
    ASSERT_TRUE(first->CreateKey("K"));
    for (int i = 0; i < 20; ++i) {
        Registry& writer = i % 2 ? *second : *first;
        Registry& reader = i % 2 ? *first : *second;
        Transaction transaction(writer);
        ASSERT_TRUE(transaction.IsActive());
        ASSERT_TRUE(writer.SetDword("K", "n", static_cast<std::uint32_t>(i)));
        ASSERT_TRUE(writer.SetString("K", "who", i % 2 ? "second" : "first"));
        ASSERT_TRUE(transaction.Commit());
        EXPECT_EQ(reader.QueryDword("K", "n"), static_cast<std::uint32_t>(i));
    }
    EXPECT_EQ(first->QueryString("K", "who"), "second");
    // Only "n" and "who" exist, because each rewrite replaced its value instead of adding one.
    EXPECT_EQ(first->Values("K").size(), 2u);
}

// Two processes saving at the same moment wait for each other instead of failing.
TEST_F(RegistryFile, TwoProcessesWritingAtOnceBothSucceed) {
    ASSERT_TRUE(OpenStore()->CreateKey("K"));
    constexpr int kRounds = 40;
    // Each side opens its own store after the fork, so no connection is shared between the
    // processes. Each counts its successful commits, and all 40 are expected even though the other
    // process holds the lock at times.
    const auto writeRounds = [&](const char* who) {
        auto store = Registry::Open(file_).registry;
        int stored = 0;
        for (int i = 0; i < kRounds; ++i) {
            Transaction transaction(*store);
            const bool ok = store->SetDword("K", std::string(who) + "-n", static_cast<std::uint32_t>(i)) &&
                            store->SetString("K", "last", who);
            stored += ok && transaction.Commit() ? 1 : 0;
        }
        return stored;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status and leaves with _exit, which skips the exit
    // handlers of the test process it was copied from.
    if (child == 0) _exit(writeRounds("child") == kRounds ? 0 : 1);
    EXPECT_EQ(writeRounds("parent"), kRounds);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto store = OpenStore();
    // The last round of each process is 39, so both counters must show that process's final write.
    EXPECT_EQ(store->QueryDword("K", "child-n"), static_cast<std::uint32_t>(kRounds - 1));
    EXPECT_EQ(store->QueryDword("K", "parent-n"), static_cast<std::uint32_t>(kRounds - 1));
}

// A file of non-database bytes and a real store cut after its header must each be renamed to a
// "registry.sqlite3.damaged-" name. A new empty store then takes its place, and the problem text
// must say "damaged".
TEST_F(RegistryFile, ADamagedFileIsMovedAsideAndReportedOnce) {
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"not a database", "these are not the bytes of a settings store"},
        {"cut off database", ""},  // filled below with a truncated real store
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so the count of moved-aside files belongs to that
        // case alone.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        if (!c.content.empty()) {
            std::ofstream(file_, std::ios::binary) << c.content;
        } else {
            {
                auto store = OpenStore();
                ASSERT_TRUE(store->CreateKey("K"));
                Transaction transaction(*store);
                // 200 values of 200 bytes, about 40 KB, spread the store over many pages, so
                // cutting the file leaves references to pages that are gone.
                for (int i = 0; i < 200; ++i)
                    ASSERT_TRUE(store->SetString("K", "v" + std::to_string(i), std::string(200, 'x')));
                ASSERT_TRUE(transaction.Commit());
            }
            // Keep the header page only: the file claims pages that are gone.
            std::filesystem::resize_file(file_, 4096 + 100);
        }
        auto first = Registry::Open(file_);
        EXPECT_NE(first.problem, "");
        EXPECT_NE(first.problem.find("damaged"), std::string::npos) << first.problem;
        ASSERT_NE(first.registry, nullptr);
        EXPECT_TRUE(first.registry->CreateKey("Software"));  // a working, empty store
        // SubKeys of the empty path lists the top-level keys.
        EXPECT_EQ(first.registry->SubKeys(""), std::vector<std::string>{"Software"});

        int damaged = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.path().filename().string().starts_with("registry.sqlite3.damaged-")) ++damaged;
        EXPECT_EQ(damaged, 1);
        first.registry.reset();
        // The new store made in place opens cleanly, so the damage is reported only once.
        EXPECT_EQ(Registry::Open(file_).problem, "");  // the second start is quiet
    }
}

// When the path is a folder, Open reports a problem but still returns a working store kept in
// memory, and it leaves the folder alone.
TEST_F(RegistryFile, AnUnopenableFileGivesAWorkingStoreInMemory) {
    std::filesystem::create_directories(file_);  // a folder where the file should be
    auto result = Registry::Open(file_);
    EXPECT_NE(result.problem, "");
    ASSERT_NE(result.registry, nullptr);
    EXPECT_TRUE(result.registry->CreateKey("K"));
    EXPECT_TRUE(result.registry->SetString("K", "v", "x"));
    EXPECT_EQ(result.registry->QueryString("K", "v"), "x");
    EXPECT_TRUE(std::filesystem::is_directory(file_));  // left as it was
}

// Reads the whole file as bytes, so a test can compare it before and after.
std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs SQL on the file through a connection of its own, as another program would.
void RunSql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // sqlite3_open creates the file when it is absent, which gives each schema case a fresh
    // database.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// All three schemas are foreign, including tables that share the store's names but not its
// columns, or come with an extra table. For each, the problem text must name the file and the
// store must work from memory. The file must stay byte-for-byte unchanged, and nothing may be
// moved aside.
TEST_F(RegistryFile, AnotherProgramsDatabaseIsReportedAndLeftAsItWas) {
    const char* const schemas[] = {
        "CREATE TABLE photos(path TEXT, rating INTEGER); INSERT INTO photos VALUES('a.jpg', 5);",
        "CREATE TABLE reg_keys(id INTEGER PRIMARY KEY, label TEXT);",
        "CREATE TABLE reg_keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL);"
        "CREATE TABLE reg_values(key_id INTEGER, name TEXT, folded TEXT, type INTEGER, data BLOB);"
        "CREATE TABLE extra(x);",
    };
    for (const char* schema : schemas) {
        SCOPED_TRACE(schema);
        // Removing the previous case's file lets RunSql build each schema from nothing.
        std::filesystem::remove(file_);
        RunSql(file_, schema);
        const std::string before = FileBytes(file_);
        auto result = Registry::Open(file_);
        EXPECT_NE(result.problem.find(file_.string()), std::string::npos) << result.problem;
        ASSERT_NE(result.registry, nullptr);
        EXPECT_TRUE(result.registry->File().empty());  // settings go to memory, not into that file
        EXPECT_TRUE(result.registry->CreateKey("K"));
        result.registry.reset();
        EXPECT_EQ(FileBytes(file_), before);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);  // nothing moved aside
    }
}

// The file is made read-only and opened in a child without privileges, since a privileged user can
// write a read-only file anyway. Reading must work with no problem text, while writes fail and
// give the reason in both languages. The return codes 1 to 3 tell which step failed, and text
// carries the detail.
TEST_F(RegistryFile, AReadOnlyStoreIsReadButRefusesChangesAndSaysWhy) {
    {
        auto store = OpenStore();
        ASSERT_TRUE(store->CreateKey("K"));
        ASSERT_TRUE(store->SetString("K", "v", "kept"));
    }
    std::filesystem::permissions(file_, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    const auto child = km::test::RunWithoutPrivileges([&](std::string& text) {
        auto result = Registry::Open(file_);
        Registry& store = *result.registry;
        text = "problem: " + result.problem + "; value: " + store.QueryString("K", "v").value_or("(none)");
        if (!result.problem.empty() || store.QueryString("K", "v") != "kept") return 1;
        if (store.SetString("K", "v", "changed") || store.CreateKey("K\\new")) return 2;
        text = store.LastProblem(UiLanguage::English) + " / " + store.LastProblem(UiLanguage::Korean);
        return text == "the file is read-only / 읽기 전용 파일입니다" ? 0 : 3;
    });
    // Skipped when no unprivileged child process can be started.
    if (!child) GTEST_SKIP() << "no unprivileged child process";
    EXPECT_EQ(child->status, 0) << child->text;
    // The value stored before the permission change must be unchanged.
    EXPECT_EQ(OpenStore()->QueryString("K", "v"), "kept");
}

// A second store opened with a 50 ms timeout while another connection holds a write transaction
// must open without a problem. It can still read, but writes and a new write Transaction fail with
// the locked reason, and that reason remains after the failed Transaction.
TEST_F(RegistryFile, AStoreLockedPastTheTimeoutCanBeReadButRefusesChanges) {
    auto holder = OpenStore();
    ASSERT_TRUE(holder->CreateKey("K"));
    ASSERT_TRUE(holder->SetString("K", "v", "old"));
    {
        Transaction writing(*holder);  // another program in the middle of a save
        ASSERT_TRUE(writing.IsActive());
        auto result = Registry::Open(file_, 50);
        EXPECT_EQ(result.problem, "");
        Registry& store = *result.registry;
        {
            Transaction reading(store, Transaction::Mode::Read);
            EXPECT_TRUE(reading.IsActive());
            EXPECT_EQ(store.QueryString("K", "v"), "old");
        }
        EXPECT_FALSE(store.SetString("K", "v", "new"));
        EXPECT_EQ(store.LastProblem(UiLanguage::English), "another program kept it locked");
        Transaction mine(store);
        EXPECT_FALSE(mine.IsActive());
        EXPECT_EQ(store.LastProblem(UiLanguage::English), "another program kept it locked");
    }
    // A program holding the exclusive lock keeps readers out as well.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // Opened before the exclusive lock is taken, so this store works on the file rather than in
    // memory.
    auto store = Registry::Open(file_, 50).registry;
    ASSERT_FALSE(store->File().empty());
    // BEGIN EXCLUSIVE keeps readers out as well, so even a read Transaction fails. An Open tried
    // now falls back to memory and names the lock in its problem text.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        Transaction reading(*store, Transaction::Mode::Read);
        EXPECT_FALSE(reading.IsActive());
        EXPECT_EQ(store->LastProblem(UiLanguage::English), "another program kept it locked");
        auto late = Registry::Open(file_, 50);
        EXPECT_NE(late.problem.find("locked"), std::string::npos) << late.problem;
        EXPECT_TRUE(late.registry->File().empty());
    }
    // Once the other connection rolls back, the lock is gone. The next write succeeds and clears
    // LastProblem.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store->SetString("K", "v", "new"));
    EXPECT_EQ(store->LastProblem(UiLanguage::English), "");
}

// KELVAMIRON_REGISTRY names the file outright. When it is empty, the file goes under
// XDG_CONFIG_HOME, and when that is unset, under HOME/.config.
TEST(RegistryPaths, DefaultFileFollowsTheEnvironment) {
    km::test::ScopedEnvironmentVariable named("KELVAMIRON_REGISTRY", "/tmp/x/store.db");
    km::test::ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", "/cfg");
    km::test::ScopedEnvironmentVariable home("HOME", "/home/someone");
    EXPECT_EQ(DefaultRegistryFile(), "/tmp/x/store.db");
    named.Set("");
    EXPECT_EQ(DefaultRegistryFile(), "/cfg/kelvaMIRON/registry.sqlite3");
    xdg.Set(nullptr);
    EXPECT_EQ(DefaultRegistryFile(), "/home/someone/.config/kelvaMIRON/registry.sqlite3");

    km::test::ScopedEnvironmentVariable timeout("KELVAMIRON_REGISTRY_TIMEOUT_MS", "250");
    EXPECT_EQ(DefaultBusyTimeoutMs(), 250);
    // A timeout that is empty, zero, negative or not a bare number falls back to 10000 ms.
    for (const char* ignored : {"", "0", "-5", "12ms", "x"}) {
        timeout.Set(ignored);
        EXPECT_EQ(DefaultBusyTimeoutMs(), 10000) << ignored;
    }
}

// Utf16LeBytes writes no terminator. Utf8FromUtf16LeBytes stops at the first zero unit and ignores
// an odd trailing byte. FoldName lowers only ASCII letters and leaves others as written.
TEST(RegistryText, Utf16LeBytesRoundTripAndStopAtNul) {
    EXPECT_EQ(Utf16LeBytes("Ab"), Bytes({'A', 0, 'b', 0}));
    EXPECT_EQ(Utf8FromUtf16LeBytes(Bytes({'A', 0, 0, 0, 'b', 0})), "A");
    EXPECT_EQ(Utf8FromUtf16LeBytes(Bytes({'A', 0, 'b'})), "A");  // odd last byte ignored
    EXPECT_EQ(Utf8FromUtf16LeBytes(Utf16LeBytes("굴림 😀")), "굴림 😀");
    EXPECT_EQ(FoldName("PrintInfo1-ÄZ"), "printinfo1-Äz");  // ASCII letters only
}

}  // namespace
}  // namespace km::platform
