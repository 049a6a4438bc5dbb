#include "platform/file_placement.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace km::platform {
namespace {

using km::testing::TempFolder;

std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return {names.begin(), names.end()};
}

// A process id that belonged to a process that has ended (and was reaped).
long EndedProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(TemporaryName, IsHiddenBesideItsTargetUniqueAndNamesItsWriter) {
    const std::filesystem::path target = "/some/folder/photo_0001.jpg";
    const std::filesystem::path a = TemporaryNameBeside(target), b = TemporaryNameBeside(target);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), target.parent_path());
    EXPECT_EQ(a.filename().string().rfind(".photo_0001.jpg.kmtmp-", 0), 0u) << a;
    EXPECT_EQ(TemporaryNameOwner(a.filename().string()), static_cast<long>(::getpid()));

    const std::string longName(250, 'n');
    const std::filesystem::path cut = TemporaryNameBeside("/f/" + longName + ".jpg");
    EXPECT_LE(cut.filename().string().size(), 255u);
    EXPECT_EQ(TemporaryNameOwner(cut.filename().string()), static_cast<long>(::getpid()));

    const struct {
        const char* name;
        std::optional<long> owner;
    } cases[] = {
        {".a.jpg.kmtmp-42-0123456789abcdef", 42},
        {".x.kmtmp-7-ffffffffffffffff", 7},
        {"a.jpg.kmtmp-42-0123456789abcdef", std::nullopt},   // not hidden
        {".a.jpg.kmtmp-42-0123456789abcde", std::nullopt},    // 15 digits
        {".a.jpg.kmtmp-42-0123456789ABCDEF", std::nullopt},   // not ours: upper case
        {".a.jpg.kmtmp--0123456789abcdef", std::nullopt},     // no process id
        {".a.jpg.kmtmp-4x2-0123456789abcdef", std::nullopt},
        {".a.jpg.t", std::nullopt},
        {".kmtmp-42-0123456789abcdef", std::nullopt},         // no name before the tag
    };
    for (const auto& c : cases) EXPECT_EQ(TemporaryNameOwner(c.name), c.owner) << c.name;
}

TEST(WriteNewFile, CreatesOnlyANewFileAndLeavesNothingWhenTheDiskIsFull) {
    TempFolder folder;
    std::error_code error;
    ASSERT_TRUE(WriteNewFile(folder / "new", Bytes("complete"), error)) << error.message();
    EXPECT_EQ(Read(folder / "new"), "complete");
    EXPECT_FALSE(WriteNewFile(folder / "new", Bytes("other"), error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(Read(folder / "new"), "complete");
    EXPECT_FALSE(WriteNewFile(folder / "missing" / "new", Bytes("x"), error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);

    // A file size limit stands in for a full disk: the write stops part way.
    const auto told = km::testing::RunInChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::error_code childError;
        const bool written = WriteNewFile(folder / "big", Bytes(std::string(5000, 'b')), childError);
        return std::string(written ? "written" : childError == std::errc::file_too_large ? "too large" : "other");
    });
    EXPECT_EQ(told, "too large");
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"new"}));
}

TEST(WriteNewFile, WritesPiecesInOrderAndAStoppedWriteLeavesNothing) {
    TempFolder folder;
    std::error_code error;
    const std::string head = "head:", body(9u << 20, 'b'), tail = ":tail";  // the body spans chunks
    const std::span<const std::uint8_t> pieces[] = {Bytes(head), Bytes(body), {}, Bytes(tail)};
    ASSERT_TRUE(WriteNewFile(folder / "whole", pieces, error)) << error.message();
    EXPECT_EQ(Read(folder / "whole"), head + body + tail);

    const std::atomic<int> pressed{1};
    EXPECT_FALSE(WriteNewFile(folder / "stopped", pieces, error, CancelToken(&pressed)));
    EXPECT_FALSE(error);
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"whole"}));
}

TEST(PlaceFile, ReplacesOnlyWhenAskedTo) {
    TempFolder folder;
    const auto target = folder.Write("result.jpg", "theirs");
    const auto temporary = folder.Write(".result.jpg.kmtmp-1-0000000000000000", "ours");
    std::error_code error;
    EXPECT_EQ(PlaceFile(temporary, target, false, error), Placement::NameTaken);
    EXPECT_EQ(Read(target), "theirs");
    EXPECT_EQ(Read(temporary), "ours");
    EXPECT_EQ(PlaceFile(temporary, folder / "free.jpg", false, error), Placement::Placed);
    EXPECT_EQ(Read(folder / "free.jpg"), "ours");
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(PlaceFile(folder / "free.jpg", target, true, error), Placement::Placed);
    EXPECT_EQ(Read(target), "ours");
    EXPECT_EQ(PlaceFile(folder / "gone", folder / "x.jpg", false, error), Placement::Failed);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"result.jpg"}));
}

// Threads of one process and processes alike: one name, exactly one winner, nobody's file lost.
TEST(PlaceFile, ManyWritersOfOneNameLeaveOneWinnerAndEveryOtherFileIntact) {
    TempFolder folder;
    constexpr int kWriters = 8, kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        const std::filesystem::path target = folder / ("r" + std::to_string(round));
        std::atomic<int> waiting{kWriters};
        std::vector<Placement> placements(kWriters);
        std::vector<std::thread> threads;
        for (int w = 0; w < kWriters; ++w) {
            threads.emplace_back([&, w] {
                const std::filesystem::path temporary = TemporaryNameBeside(target);
                std::error_code error;
                if (!WriteNewFile(temporary, Bytes(std::to_string(w)), error)) return;
                for (--waiting; waiting > 0;) std::this_thread::yield();
                placements[w] = PlaceFile(temporary, target, false, error);
                if (placements[w] != Placement::Placed) std::filesystem::remove(temporary);
            });
        }
        for (std::thread& t : threads) t.join();
        int winners = 0, winner = -1;
        for (int w = 0; w < kWriters; ++w) {
            if (placements[w] == Placement::Placed) ++winners, winner = w;
            else EXPECT_EQ(placements[w], Placement::NameTaken);
        }
        ASSERT_EQ(winners, 1) << "round " << round;
        EXPECT_EQ(Read(target), std::to_string(winner));
    }
    EXPECT_EQ(Names(folder.Path()).size(), static_cast<std::size_t>(kRounds));
}

TEST(RemoveStaleTemporaries, RemovesOnlyOursFromEndedOrIdleWriters) {
    TempFolder folder;
    const std::string ended = std::to_string(EndedProcessId()), running = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    const std::string hex = "-0123456789abcdef";
    folder.Write(".a.jpg.kmtmp-" + ended + hex, "left by a killed run");
    folder.Write(".b.jpg.kmtmp-" + running + hex, "being written");
    folder.Write(".c.jpg.kmtmp-" + running + "-fedcba9876543210", "idle for an hour");
    folder.Write(".d.jpg.kmtmp-" + self + hex, "this process's own");
    folder.Write("e.jpg.kmtmp-" + ended + hex, "not hidden: not ours");
    folder.Write(".f.jpg.t", "someone else's");
    folder.Write("photo.jpg", "a result");
    std::filesystem::create_directory(folder / (".g.jpg.kmtmp-" + ended + hex));
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(folder / (".c.jpg.kmtmp-" + running + "-fedcba9876543210"), hourAgo);
    std::filesystem::last_write_time(folder / (".d.jpg.kmtmp-" + self + hex), hourAgo);

    EXPECT_EQ(RemoveStaleTemporaries(folder.Path()), 2);
    EXPECT_EQ(Names(folder.Path()),
              (std::vector<std::string>{".b.jpg.kmtmp-" + running + hex, ".d.jpg.kmtmp-" + self + hex, ".f.jpg.t",
                                        ".g.jpg.kmtmp-" + ended + hex, "e.jpg.kmtmp-" + ended + hex, "photo.jpg"}));
    EXPECT_EQ(RemoveStaleTemporaries(folder / "missing"), 0);
}

}  // namespace
}  // namespace km::platform
