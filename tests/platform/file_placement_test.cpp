#include "platform/file_placement.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace km::platform {
namespace {

using km::test::TempFolder;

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
    EXPECT_EQ(TemporaryNameOwner(a.filename().string()), ThisTemporaryOwner());
    EXPECT_EQ(ThisTemporaryOwner().pid, static_cast<long>(::getpid()));
    EXPECT_EQ(ThisTemporaryOwner().kernel.size(), 8u);

    const std::string longName(250, 'n');
    const std::filesystem::path cut = TemporaryNameBeside("/f/" + longName + ".jpg");
    EXPECT_LE(cut.filename().string().size(), 255u);
    EXPECT_EQ(TemporaryNameOwner(cut.filename().string()), ThisTemporaryOwner());

    const struct {
        const char* name;
        std::optional<TemporaryOwner> owner;
    } cases[] = {
        {".a.jpg.kmtmp-0badf00d-42-0123456789abcdef", TemporaryOwner{"0badf00d", 42}},
        {".x.kmtmp-ffffffff-1-ffffffffffffffff", TemporaryOwner{"ffffffff", 1}},
        {".a.jpg.kmtmp-42-0123456789abcdef", std::nullopt},            // an older form: no kernel
        {"a.jpg.kmtmp-0badf00d-42-0123456789abcdef", std::nullopt},    // not hidden
        {".a.jpg.kmtmp-0badf00d-42-0123456789abcde", std::nullopt},    // 15 digits
        {".a.jpg.kmtmp-0badf00-42-0123456789abcdef", std::nullopt},     // 7 digits of kernel
        {".a.jpg.kmtmp-0BADF00D-42-0123456789abcdef", std::nullopt},    // not ours: upper case
        {".a.jpg.kmtmp-0badf00d--0123456789abcdef", std::nullopt},      // no process id
        {".a.jpg.kmtmp-0badf00d-4x2-0123456789abcdef", std::nullopt},
        {".a.jpg.t", std::nullopt},
        {".kmtmp-0badf00d-42-0123456789abcdef", std::nullopt},          // no name before the tag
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
    const auto told = km::test::RunInChildProcess([&] {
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
    const auto temporary = folder.Write(".result.jpg.kmtmp-0badf00d-1-0000000000000000", "ours");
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

// A process that writes a temporary beside folder/photo.jpg and then waits, holding it, until
// it is killed; in a PID namespace of its own when asked (pid 1 there, invisible by its number
// here). Its process group is pgid.
struct Writer {
    pid_t pgid = -1;
    std::filesystem::path temporary;
    void Signal(int signal) const { ::kill(-pgid, signal); }
    void Kill() {
        if (pgid <= 0) return;
        Signal(SIGKILL);
        while (::waitpid(-pgid, nullptr, 0) > 0) {
        }
        pgid = -1;
    }
};

std::optional<Writer> StartWriter(const std::filesystem::path& folder, bool ownPidNamespace, bool byName = false) {
    int ends[2];
    if (::pipe(ends) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::close(ends[0]);
        if (ownPidNamespace) {
            if (::unshare(CLONE_NEWPID) != 0) ::_exit(3);
            if (const pid_t inner = ::fork(); inner != 0) {  // the writer is the namespace's first process
                ::waitpid(inner, nullptr, 0);
                ::_exit(0);
            }
        }
        const std::filesystem::path temporary = TemporaryNameBeside(folder / "photo.jpg");
        std::error_code error;
        if (byName) {  // as an encoder that opens the file by its name fills it
            if (!HoldNewTemporary(temporary, error)) ::_exit(4);
            std::ofstream(temporary, std::ios::binary | std::ios::trunc) << "half a photo";
        } else if (!WriteNewFile(temporary, Bytes("half a photo"), error)) {
            ::_exit(4);
        }
        const std::string line = temporary.string() + "\n";
        if (::write(ends[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(5);
        for (;;) ::pause();
    }
    ::close(ends[1]);
    ::setpgid(child, child);
    std::string line;
    char c = 0;
    while (::read(ends[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(ends[0]);
    Writer writer{child, line};
    if (line.empty()) {
        writer.Kill();
        return std::nullopt;
    }
    return writer;
}

// Shards on several machines and in several containers write into one folder: a sweep removes a
// temporary only when its writer is provably gone (its lock is free), never by the process id in
// its name or by how long nobody wrote to it. Tried on a disk folder and on a tmpfs folder.
TEST(RemoveStaleTemporaries, RemovesOnlyTemporariesWhoseWriterIsProvablyGone) {
    TempFolder disk;
    const std::filesystem::path memory =
        std::filesystem::path("/dev/shm") / ("kelvamiron-test-" + std::to_string(::getpid()));
    std::vector<std::filesystem::path> folders = {disk.Path()};
    std::error_code error;
    if (std::filesystem::create_directory(memory, error)) folders.push_back(memory);
    const auto twoHoursAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    const std::string kernel = ThisTemporaryOwner().kernel, hex = "-0123456789abcdef";
    const std::string foreign = kernel == "0badf00d" ? "0badf00e" : "0badf00d";

    for (const std::filesystem::path& folder : folders) {
        SCOPED_TRACE(folder.string());
        const auto write = [&](const std::string& name) {
            std::ofstream(folder / name) << "left behind";
            return name;
        };
        // Writers alive: one here, one in a PID namespace of its own; both idle for two hours.
        std::optional<Writer> here = StartWriter(folder, false);
        ASSERT_TRUE(here);
        std::optional<Writer> hidden = StartWriter(folder, true);
        if (!hidden) std::cerr << "no PID namespace here (unshare needs privileges): that writer is left out\n";
        if (hidden) { EXPECT_EQ(TemporaryNameOwner(hidden->temporary.filename().string())->pid, 1); }
        // This process's own temporary, held while a sweep runs.
        const std::filesystem::path own = TemporaryNameBeside(folder / "own.jpg");
        ASSERT_TRUE(WriteNewFile(own, Bytes("ours"), error)) << error.message();
        std::vector<std::string> alive = {here->temporary.filename(), own.filename()};
        if (hidden) alive.push_back(hidden->temporary.filename());
        for (const std::string& name : alive) std::filesystem::last_write_time(folder / name, twoHoursAgo);

        const std::string ended = write(".a.jpg.kmtmp-" + kernel + "-" + std::to_string(EndedProcessId()) + hex);
        const std::string reused = write(".b.jpg.kmtmp-" + kernel + "-" + std::to_string(::getpid()) + hex);
        const std::string otherMachine = write(".c.jpg.kmtmp-" + foreign + "-1" + hex);
        const std::string otherMachineOld = write(".d.jpg.kmtmp-" + foreign + "-2" + hex);
        std::filesystem::last_write_time(folder / otherMachineOld, twoHoursAgo);
        const std::vector<std::string> notOurs = {write(".e.jpg.kmtmp-1" + hex), write("f.jpg.kmtmp-" + kernel + "-1" + hex),
                                                  write(".g.jpg.t"), write("photo.jpg")};
        std::filesystem::create_directory(folder / (".h.jpg.kmtmp-" + kernel + "-1" + hex));

        EXPECT_EQ(RemoveStaleTemporaries(folder), 3);  // ended, reused, otherMachineOld
        std::set<std::string> expected(alive.begin(), alive.end());
        expected.insert(notOurs.begin(), notOurs.end());
        expected.insert({otherMachine, ".h.jpg.kmtmp-" + kernel + "-1" + hex});
        const std::vector<std::string> names = Names(folder);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
        // A stopped writer still holds its file.
        here->Signal(SIGSTOP);
        if (hidden) hidden->Signal(SIGSTOP);
        EXPECT_EQ(RemoveStaleTemporaries(folder), 0);
        // The own temporary survived the sweeps and is placed as usual.
        EXPECT_EQ(PlaceFile(own, folder / "own.jpg", false, error), Placement::Placed);
        EXPECT_EQ(Read(folder / "own.jpg"), "ours");
        // Once its writer is gone, its temporary goes.
        here->Kill();
        if (hidden) hidden->Kill();
        // The namespace's first process is reaped by others: its lock goes a moment later.
        int removed = 0;
        for (int tries = 0; tries < 500 && removed < (hidden ? 2 : 1); ++tries) {
            removed += RemoveStaleTemporaries(folder);
            if (removed < (hidden ? 2 : 1)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(removed, hidden ? 2 : 1);
        EXPECT_FALSE(std::filesystem::exists(here->temporary));
        if (hidden) { EXPECT_FALSE(std::filesystem::exists(hidden->temporary)); }
    }
    std::filesystem::remove_all(memory, error);
    EXPECT_EQ(RemoveStaleTemporaries(disk / "missing"), 0);
}

// A temporary the encoders fill by name is made and locked first; discarding it gives it up.
TEST(RemoveStaleTemporaries, ATemporaryHeldForAnEncoderIsKeptUntilDiscarded) {
    TempFolder folder;
    std::optional<Writer> encoder = StartWriter(folder.Path(), false, true);
    ASSERT_TRUE(encoder);
    EXPECT_EQ(RemoveStaleTemporaries(folder.Path()), 0);
    EXPECT_EQ(Read(encoder->temporary), "half a photo");
    encoder->Kill();
    EXPECT_EQ(RemoveStaleTemporaries(folder.Path()), 1);

    const std::filesystem::path temporary = TemporaryNameBeside(folder / "a.png");
    std::error_code error;
    ASSERT_TRUE(HoldNewTemporary(temporary, error)) << error.message();
    EXPECT_FALSE(HoldNewTemporary(temporary, error));  // a name is made once
    DiscardTemporary(temporary);
    EXPECT_TRUE(Names(folder.Path()).empty());
}

}  // namespace
}  // namespace km::platform
