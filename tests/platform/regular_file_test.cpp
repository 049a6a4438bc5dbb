/*
 * Checks that the regular-file helpers open, create and read only plain files, whether reached
 * directly or through a symlink. They must turn away FIFOs, devices, folders and missing paths
 * without blocking. Each case that might block runs in a child process through RunInChildProcess,
 * so a hang shows up as a failed comparison rather than a stuck run. Try folds the results of all
 * four reading helpers into one string, so a single expectation covers them together.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/watched_fifo.h"

namespace km::platform {
namespace {

using km::test::RunInChildProcess;
using km::test::TempFolder;

// What each opening function makes of the path, as one line; run in a child so that a
// blocking open fails the check instead of stopping the tests.
std::optional<std::string> Try(const std::filesystem::path& path) {
    // The lambda captures the path by value, and its string comes back wrapped in an optional,
    // which is what each case compares against.
    return RunInChildProcess([path] {
        std::string text;
        const int fd = OpenRegularFileDescriptor(path);
        text += fd >= 0 ? "fd" : "-";
        if (fd >= 0) {
            // No expected string contains " nonblocking", so every case that opens fails if the
            // descriptor comes back with O_NONBLOCK still set.
            text += (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0 ? " nonblocking" : "";
            ::close(fd);
        }
        const FileHandle file = OpenRegularFile(path);
        text += file ? " file" : " -";
        const auto bytes = ReadRegularFile(path);
        // The brackets keep an empty read, shown as "[]", apart from a failed one, shown as "-".
        text += bytes ? " [" + std::string(bytes->begin(), bytes->end()) + "]" : " -";
        text += CanReadRegularFile(path) ? " readable" : " -";
        return text;
    });
}

TEST(RegularFile, OnlyRegularFilesOpenAndNothingElseBlocks) {
    const TempFolder temp;
    const auto photo = temp.Write("photo.jpg", "bytes");
    const auto empty = temp.Write("empty.jpg", "");
    const km::test::WatchedFifo watched(temp / "fifo.jpg");
    ASSERT_TRUE(watched.Made());
    const std::filesystem::path& fifo = watched.Path();
    std::filesystem::create_symlink(photo, temp.Path() / "link.jpg");
    // A link to the photo must open like the photo, while a link to the FIFO must be refused like
    // the FIFO itself.
    std::filesystem::create_symlink(fifo, temp.Path() / "fifo-link.jpg");
    const struct {
        std::filesystem::path path;
        const char* seen;
    } cases[] = {
        {photo, "fd file [bytes] readable"},
        {empty, "fd file [] readable"},
        {temp.Path() / "link.jpg", "fd file [bytes] readable"},
        {fifo, "- - - -"},
        {temp.Path() / "fifo-link.jpg", "- - - -"},
        {"/dev/zero", "- - - -"},  // a device would feed a reader for ever
        {temp.Path(), "- - - -"},
        {temp.Path() / "missing.jpg", "- - - -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(Try(c.path), std::optional<std::string>(c.seen));
    }
    EXPECT_FALSE(watched.WasOpenedForReading());  // looked at, never opened
}

TEST(RegularFile, CreateMakesOrEmptiesOnlyRegularFiles) {
    const TempFolder temp;
    const auto old = temp.Write("old.html", "old page");
    const auto fifo = temp.Path() / "fifo.html";
    // A plain FIFO is enough here, since creation only has to refuse it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::filesystem::path path;
        bool created;
    } cases[] = {
        {temp.Path() / "new.html", true},
        {old, true},
        {fifo, false},  // no reader: opening it for writing would wait for ever
        {"/dev/null", false},
        {temp.Path(), false},
        {temp.Path() / "missing" / "page.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto made = RunInChildProcess([&] {
            FileHandle file = CreateRegularFile(c.path);
            if (!file) return std::string("-");
            std::fputs("new", file.get());
            return std::string("created");
        });
        EXPECT_EQ(made, std::optional<std::string>(c.created ? "created" : "-"));
        // Reading back exactly "new" shows that the old file was emptied before writing; writing
        // in place would leave the tail of "old page" after it.
        if (c.created) { EXPECT_EQ(ReadRegularFile(c.path), std::optional<std::vector<std::uint8_t>>({'n', 'e', 'w'})); }
    }
    // The refused FIFO must still be a FIFO afterwards and not have been replaced by a new file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(RegularFile, ReadStopsAtTheLimit) {
    const TempFolder temp;
    const auto path = temp.Write("a.txt", "0123456789");
    const struct {
        std::size_t limit;
        const char* bytes;
    } cases[] = {{0, ""}, {4, "0123"}, {10, "0123456789"}, {11, "0123456789"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        const auto bytes = ReadRegularFile(path, c.limit);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.bytes);
    }
}

}  // namespace
}  // namespace km::platform
