#include "base/byte_stream.h"
#include "base/temp_files.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace omx
{
namespace
{

TEST(ByteStream, LittleEndianLayout)
{
    MemoryStream s;
    writeU8(s, 0x01);
    writeU16(s, 0x0302);
    writeU32(s, 0x07060504);
    writeI32(s, -2);
    writeU64(s, 0x0F0E0D0C0B0A0908ull);
    writeF32(s, 1.5f);
    writeF64(s, -0.25);
    writeString(s, "OMX");
    const std::vector<std::uint8_t> head(s.data().begin(), s.data().begin() + 11);
    EXPECT_EQ(head, (std::vector<std::uint8_t> { 1, 2, 3, 4, 5, 6, 7, 0xFE, 0xFF, 0xFF, 0xFF }));

    s.setPosition(0);
    EXPECT_EQ(readU8(s), 1);
    EXPECT_EQ(readU16(s), 0x0302);
    EXPECT_EQ(readU32(s), 0x07060504u);
    EXPECT_EQ(readI32(s), -2);
    EXPECT_EQ(readU64(s), 0x0F0E0D0C0B0A0908ull);
    EXPECT_EQ(readF32(s), 1.5f);
    EXPECT_EQ(readF64(s), -0.25);
    EXPECT_EQ(readString(s, 3), "OMX");
    EXPECT_EQ(s.position(), s.size());
}

TEST(ByteStream, ShortReadsReportTheOffset)
{
    const std::uint8_t bytes[] = { 1, 2, 3 };
    ByteViewStream s(bytes);
    EXPECT_EQ(readU16(s), 0x0201);
    try {
        readU32(s);
        FAIL() << "no error";
    } catch (const StreamError& e) {
        EXPECT_EQ(e.offset(), 2);
    }
    EXPECT_THROW(writeU8(s, 0), StreamError);
    EXPECT_THROW(s.seek(-1, SeekOrigin::Begin), StreamError);
    s.setPosition(0);
    EXPECT_THROW(s.readBytes(4), StreamError);
}

// The readers take small fields from a view's bytes directly; the calls
// that move the position in between must see and set the same position.
TEST(ByteStream, ViewReadersAndCallsShareOnePosition)
{
    const std::uint8_t bytes[] = { 1, 2, 3, 4, 5, 6 };
    ByteViewStream s(bytes);
    EXPECT_EQ(readU16(s), 0x0201);
    EXPECT_EQ(s.position(), 2);
    std::uint8_t one = 0;
    EXPECT_EQ(s.read(&one, 1), 1u);
    EXPECT_EQ(one, 3);
    EXPECT_EQ(readU8(s), 4);
    EXPECT_EQ(s.seek(-3, SeekOrigin::Current), 1);
    EXPECT_EQ(readU32(s), 0x05040302u);
    EXPECT_EQ(readU8(s), 6);
    EXPECT_EQ(s.read(&one, 1), 0u);
    s.seek(2, SeekOrigin::End);
    EXPECT_EQ(s.position(), 8);
    EXPECT_THROW(readU8(s), StreamError);
    s.setPosition(5);
    EXPECT_EQ(readU8(s), 6);
    EXPECT_EQ(s.position(), s.size());
}

TEST(ByteStream, SeekPastEndThenWriteFillsWithZeros)
{
    MemoryStream s;
    s.seek(3, SeekOrigin::End);
    writeU8(s, 9);
    EXPECT_EQ(s.data(), (std::vector<std::uint8_t> { 0, 0, 0, 9 }));
    EXPECT_EQ(s.seek(-2, SeekOrigin::Current), 2);
    EXPECT_EQ(s.take().size(), 4u);
    EXPECT_EQ(s.size(), 0);
}

TEST(ByteStream, FilesAndCopy)
{
    auto dir = TempDir::create("omx-stream");
    const auto path = dir.path() / "data.bin";
    {
        FileStream f(path, FileStream::Mode::Create);
        writeU32(f, 0xCAFEBABE);
        writeString(f, "tail");
        f.flush();
        EXPECT_EQ(f.size(), 8);
    }
    FileStream f(path, FileStream::Mode::Read);
    MemoryStream m;
    EXPECT_EQ(copyStream(f, m), 8);
    EXPECT_EQ(m.data(), readFile(path));
    f.setPosition(4);
    EXPECT_THROW(copyStream(f, m, 5), StreamError);
    EXPECT_THROW(FileStream(dir.path() / "missing", FileStream::Mode::Read), StreamError);
}

TEST(ByteStream, FileStreamKeepsPositionAndSizeAcrossReadsWritesAndSeeks)
{
    auto dir = TempDir::create("omx-stream");
    const auto path = dir.path() / "mixed.bin";
    FileStream f(path, FileStream::Mode::Create);
    EXPECT_EQ(f.size(), 0);
    writeString(f, "abcdef");
    EXPECT_EQ(f.position(), 6);
    EXPECT_EQ(f.size(), 6);
    // Back, read, then write where the read stopped: both directions meet
    // at the position the stream reports.
    f.setPosition(1);
    EXPECT_EQ(readString(f, 2), "bc");
    writeString(f, "XY");
    EXPECT_EQ(f.position(), 5);
    EXPECT_EQ(readString(f, 1), "f");
    EXPECT_EQ(f.position(), 6);
    EXPECT_THROW(readU8(f), StreamError);
    // A seek past the end grows the file only when something is written.
    EXPECT_EQ(f.seek(2, SeekOrigin::End), 8);
    EXPECT_EQ(f.size(), 6);
    writeU8(f, 'z');
    EXPECT_EQ(f.size(), 9);
    EXPECT_EQ(f.seek(-3, SeekOrigin::Current), 6);
    EXPECT_EQ(f.readBytes(3), (std::vector<std::uint8_t> { 0, 0, 'z' }));
    f.flush();
    const auto bytes = readFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("abcXYf\0\0z", 9));

    // An existing file opened for reading and writing starts at 0 with its size.
    FileStream again(path, FileStream::Mode::ReadWrite);
    EXPECT_EQ(again.size(), 9);
    EXPECT_EQ(readString(again, 3), "abc");
    EXPECT_THROW(FileStream(dir.path(), FileStream::Mode::Read), StreamError);
}

TEST(ByteStream, FileStreamReadsManySmallRecordsInOrder)
{
    // A loader reads a file in small pieces, asking for the position and
    // the size before each: the answers and the bytes must stay exact.
    auto dir = TempDir::create("omx-stream");
    const auto path = dir.path() / "records.bin";
    MemoryStream expected;
    for (std::uint32_t i = 0; i < 20000; ++i) {
        writeU32(expected, i * 2654435761u);
        writeU8(expected, static_cast<std::uint8_t>(i));
    }
    writeFileAtomic(path, std::span<const std::uint8_t>(expected.data()));
    FileStream f(path, FileStream::Mode::Read);
    for (std::uint32_t i = 0; i < 20000; ++i) {
        ASSERT_EQ(f.position(), static_cast<std::int64_t>(i) * 5);
        ASSERT_EQ(f.size(), expected.size());
        ASSERT_EQ(readU32(f), i * 2654435761u);
        ASSERT_EQ(readU8(f), static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(f.position(), f.size());
}

TEST(ByteStream, AtomicWriteReplacesWholeFileAndKeepsItsMode)
{
    auto dir = TempDir::create("omx-stream");
    const auto path = dir.path() / "out.txt";
    writeFileAtomic(path, std::string_view("first version"));
    ::chmod(path.c_str(), 0640);
    // A reader that opened the old file keeps reading the old content.
    std::ifstream old(path);
    writeFileAtomic(path, std::string_view("second"));
    std::string oldText;
    std::getline(old, oldText);
    EXPECT_EQ(oldText, "first version");
    const auto now = readFile(path);
    EXPECT_EQ(std::string(now.begin(), now.end()), "second");
    struct stat st {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_THROW(
        writeFileAtomic(dir.path() / "no" / "such" / "x", std::string_view("x")), StreamError);
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string textOf(const std::filesystem::path& path)
{
    const auto bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ReplacementFile, ReplacesTheTargetOnlyOnCommit)
{
    auto dir = TempDir::create("omx-replace");
    const auto target = dir.path() / "report.pdf";
    writeFileAtomic(target, std::string_view("earlier"));
    {
        ReplacementFile file(target);
        EXPECT_EQ(file.path().parent_path(), dir.path());
        // A writer that opens the file by name, as a PDF device does.
        std::ofstream(file.path(), std::ios::binary) << "new";
        EXPECT_EQ(textOf(target), "earlier");
        file.commit();
    }
    EXPECT_EQ(textOf(target), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "report.pdf" });
    struct stat st {
    };
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u) << "a new file is readable as any new file, not 0600";
}

TEST(ReplacementFile, AFileNeverCommittedLeavesTheEarlierOneAndNothingElse)
{
    auto dir = TempDir::create("omx-replace");
    const auto target = dir.path() / "list.pdf";
    writeFileAtomic(target, std::string_view("earlier"));
    {
        ReplacementFile file(target);
        file.write(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("half a fi"), 9));
        ReplacementFile moved(std::move(file));
        EXPECT_EQ(namesIn(dir.path()).size(), 2u);
    }
    EXPECT_EQ(textOf(target), "earlier");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "list.pdf" });
    {
        ReplacementFile fresh(dir.path() / "new.pdf");
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "list.pdf" });
    try {
        ReplacementFile nowhere(dir.path() / "no" / "x.pdf");
        ADD_FAILURE() << "a file in a missing folder was created";
    } catch (const StreamError& e) {
        EXPECT_NE(std::string(e.what()).find("'" + (dir.path() / "no" / "x.pdf").string() + "'"),
            std::string::npos)
            << "the error names the file asked for: " << e.what();
    }
}

TEST(ReplacementFile, AFileStaysWhatItWas)
{
    auto dir = TempDir::create("omx-replace");
    // A link is followed: the file it names gets the new content, the link stays.
    const auto real = dir.path() / "shared.omr";
    const auto link = dir.path() / "mine.omr";
    writeFileAtomic(real, std::string_view("earlier"));
    std::filesystem::create_symlink("shared.omr", link);
    writeFileAtomic(link, std::string_view("changed"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(textOf(real), "changed");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> { "mine.omr", "shared.omr" }));

    // A read-only file is refused and left as it is.
    ::chmod(real.c_str(), 0444);
    EXPECT_THROW(writeFileAtomic(real, std::string_view("lost")), StreamError);
    EXPECT_THROW(writeFileAtomic(link, std::string_view("lost")), StreamError);
    EXPECT_EQ(textOf(real), "changed");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> { "mine.omr", "shared.omr" }));

    // Every name the folder takes can be written, the longest included.
    const std::string longest(255, 'r');
    writeFileAtomic(dir.path() / longest, std::string_view("long"));
    writeFileAtomic(dir.path() / longest, std::string_view("longer"));
    EXPECT_EQ(textOf(dir.path() / longest), "longer");
}

// Runs `check` in a child process, as an ordinary user when the tests run as
// root (root writes into any folder); answers its exit code.
int runUnprivileged(const std::filesystem::path& folder, const std::function<int()>& check)
{
    const uid_t nobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root && ::chown(folder.c_str(), nobody, nobody) != 0)
        return 100;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(101);
        int code = 103; // an exception
        try {
            code = check();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 102;
}

TEST(ReplacementFile, AWritableFileInAFolderThatTakesNoNewNameIsWrittenInPlace)
{
    auto dir = TempDir::create("omx-replace");
    ::chmod(dir.path().c_str(), 0755);
    const auto folder = dir.path() / "locked";
    std::filesystem::create_directory(folder);
    const auto file = folder / "report.omr";
    const int code = runUnprivileged(folder, [&] {
        writeFileAtomic(file, std::string_view("earlier content"));
        ::chmod(folder.c_str(), 0555);
        try {
            writeFileAtomic(file, std::string_view("new"));
        } catch (const StreamError&) {
            return 1;
        }
        if (textOf(file) != "new" || namesIn(folder).size() != 1)
            return 2;
        // A write that fails part-way puts the earlier content back.
        try {
            ReplacementFile big(file);
            big.write(std::vector<std::uint8_t>(64 * 1024, 'x'));
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { 16 * 1024, 16 * 1024 };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            big.commit();
            return 3;
        } catch (const StreamError&) {
        }
        if (textOf(file) != "new")
            return 4;
        // A new file still needs a folder that takes it.
        try {
            writeFileAtomic(folder / "other.omr", std::string_view("x"));
            return 5;
        } catch (const StreamError&) {
        }
        return 0;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(code, 0);
}

TEST(ReplacementFile, AFileWithMoreThanOneNameIsWrittenInPlaceUnderEveryName)
{
    auto dir = TempDir::create("omx-replace");
    ::chmod(dir.path().c_str(), 0755);
    const auto folder = dir.path() / "links";
    std::filesystem::create_directory(folder);
    const auto file = folder / "report.omr";
    const auto other = folder / "copy.omr";
    const int code = runUnprivileged(folder, [&] {
        writeFileAtomic(file, std::string_view("earlier content"));
        std::filesystem::create_hard_link(file, other);
        struct stat before {
        };
        ::stat(file.c_str(), &before);
        writeFileAtomic(file, std::string_view("new"));
        struct stat after {
        };
        ::stat(file.c_str(), &after);
        if (textOf(other) != "new" || after.st_ino != before.st_ino || after.st_nlink != 2)
            return 1;
        if (namesIn(folder) != std::vector<std::string> { "copy.omr", "report.omr" })
            return 2;
        // A write that fails part-way puts the earlier content back.
        try {
            ReplacementFile big(other);
            big.write(std::vector<std::uint8_t>(64 * 1024, 'x'));
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { 16 * 1024, 16 * 1024 };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            big.commit();
            return 3;
        } catch (const StreamError&) {
        }
        if (textOf(file) != "new" || namesIn(folder).size() != 2)
            return 4;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// The file rule: a path that names no regular file is refused by every
// reader and writer before anything opens it, with an error naming the
// path, and stays what it was. A pipe without a writer would keep an open
// waiting, a device would be read without end or replaced.
TEST(FileRule, WhatIsNoRegularFileIsRefusedBeforeItIsOpened)
{
    namespace fs = std::filesystem;
    auto dir = TempDir::create("omx-rule");
    const bool root = ::geteuid() == 0;
    struct Place {
        const char* what;
        std::function<fs::path(const fs::path&, bool forWriting)> make;
        const char* reason;
    };
    const std::vector<Place> places = {
        { "named pipe",
            [](const fs::path& p, bool) {
                ::mkfifo(p.c_str(), 0666);
                return p;
            },
            "Not a regular file (a named pipe)" },
        { "device",
            [root](const fs::path& p, bool forWriting) {
                // Writers never get the system's own /dev/null as root.
                if (forWriting && root)
                    ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3));
                else
                    fs::create_symlink(forWriting ? "/dev/null" : "/dev/zero", p);
                return p;
            },
            "Not a regular file (a device)" },
        { "folder",
            [](const fs::path& p, bool) {
                fs::create_directory(p);
                return p;
            },
            "Not a regular file (a folder)" },
        { "link to a pipe",
            [](const fs::path& p, bool) {
                ::mkfifo((p.string() + ".fifo").c_str(), 0666);
                fs::create_symlink(p.filename().string() + ".fifo", p);
                return p;
            },
            "Not a regular file (a named pipe)" },
    };
    struct Use {
        const char* name;
        bool writes;
        std::function<void(const fs::path&)> run;
    };
    const std::vector<Use> uses = {
        { "readFile", false, [](const fs::path& p) { readFile(p); } },
        { "FileStream Read", false,
            [](const fs::path& p) { FileStream f(p, FileStream::Mode::Read); } },
        { "FileStream ReadWrite", false,
            [](const fs::path& p) { FileStream f(p, FileStream::Mode::ReadWrite); } },
        { "checkFileToRead", false, [](const fs::path& p) { checkFileToRead(p); } },
        { "openFileToRead", false, [](const fs::path& p) { ::close(openFileToRead(p)); } },
        { "FileStream Create", true,
            [](const fs::path& p) { FileStream f(p, FileStream::Mode::Create); } },
        { "writeFileAtomic", true,
            [](const fs::path& p) { writeFileAtomic(p, std::string_view("new")); } },
        { "ReplacementFile", true,
            [](const fs::path& p) {
                ReplacementFile f(p);
                f.write(std::vector<std::uint8_t>(10, 'x'));
                f.commit();
            } },
    };
    int n = 0;
    for (const auto& place : places)
        for (const auto& use : uses) {
            const fs::path folder = dir.path() / std::to_string(++n);
            fs::create_directory(folder);
            const fs::path path = place.make(folder / "subject", use.writes);
            const auto namesBefore = namesIn(folder);
            struct stat before {
            };
            ::lstat(path.c_str(), &before);
            const std::string what = std::string(use.name) + " of a " + place.what;
            try {
                use.run(path);
                ADD_FAILURE() << what << " was not refused";
            } catch (const FileError& e) {
                EXPECT_EQ(e.path(), path) << what;
                EXPECT_EQ(e.reason(), place.reason) << what;
                EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << what;
            }
            struct stat after {
            };
            ::lstat(path.c_str(), &after);
            EXPECT_EQ(after.st_mode, before.st_mode) << what;
            EXPECT_EQ(after.st_rdev, before.st_rdev) << what;
            EXPECT_EQ(namesIn(folder), namesBefore) << what << ": nothing is left beside it";
        }
    struct stat null {
    };
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

// A read-only file is read, and refused by every writer whoever runs it
// (root included), its content kept.
TEST(FileRule, AReadOnlyFileIsReadButNeverWritten)
{
    auto dir = TempDir::create("omx-rule");
    const auto path = dir.path() / "kept.txt";
    writeFileAtomic(path, std::string_view("earlier"));
    ::chmod(path.c_str(), 0444);
    EXPECT_EQ(readFile(path), (std::vector<std::uint8_t> { 'e', 'a', 'r', 'l', 'i', 'e', 'r' }));
    const std::vector<std::function<void()>> writers = {
        [&] { FileStream f(path, FileStream::Mode::Create); },
        [&] { FileStream f(path, FileStream::Mode::ReadWrite); },
        [&] { writeFileAtomic(path, std::string_view("lost")); },
    };
    for (const auto& write : writers) {
        try {
            write();
            ADD_FAILURE() << "a read-only file was opened for writing";
        } catch (const FileError& e) {
            EXPECT_EQ(e.reason(), "The file is read-only");
        }
    }
    EXPECT_EQ(textOf(path), "earlier");
}

// A missing file is the system's error for readers; writers create it.
TEST(FileRule, AMissingFileIsReadNeverAndWrittenAnew)
{
    auto dir = TempDir::create("omx-rule");
    const auto path = dir.path() / "missing.txt";
    try {
        readFile(path);
        ADD_FAILURE() << "read a missing file";
    } catch (const FileError& e) {
        EXPECT_EQ(e.reason(), "No such file or directory");
    }
    EXPECT_EQ(fileKind(path), FileKind::Missing);
    writeFileAtomic(path, std::string_view("new"));
    EXPECT_EQ(fileKind(path), FileKind::Regular);
    EXPECT_EQ(textOf(path), "new");
}

// Runs `body` in a child process (as `uid` when not -1, under a file size
// limit when `limit` is not 0); answers the child's exit code, 255 when it
// threw.
int inChild(const std::function<int()>& body, uid_t uid = static_cast<uid_t>(-1), rlim_t limit = 0)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (limit != 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit l { limit, limit };
            ::setrlimit(RLIMIT_FSIZE, &l);
        }
        if (uid != static_cast<uid_t>(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(254);
        int rc = 255;
        try {
            rc = body();
        } catch (...) {
        }
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

void appendText(const std::filesystem::path& path, std::string_view text)
{
    AppendFile file(path);
    file.write(bytesOf(text));
    file.commit();
}

constexpr uid_t kNobody = 65534;

// Every writer refuses a file in use however the path names it, before it
// writes anything, and names both files; the file is free again once its
// user lets it go.
TEST(FileInUse, EveryWriterRefusesAFileInUseUnderEveryName)
{
    auto dir = TempDir::create("omx-in-use");
    const auto db = dir.path() / "shop.sqlite";
    writeFileAtomic(db, std::string_view("database"));
    writeFileAtomic(dir.path() / "shop.sqlite-wal", std::string_view("log"));
    std::filesystem::create_hard_link(db, dir.path() / "second.sqlite");
    std::filesystem::create_symlink("shop.sqlite", dir.path() / "link.csv");
    std::filesystem::create_directory(dir.path() / "sub");
    struct Spelling {
        std::string what;
        std::filesystem::path path;
    };
    const std::vector<Spelling> spellings = {
        { "the file", db },
        { "a longer path", dir.path() / "sub" / ".." / "shop.sqlite" },
        { "a second name", dir.path() / "second.sqlite" },
        { "a symbolic link", dir.path() / "link.csv" },
        { "its journal (missing)", dir.path() / "shop.sqlite-journal" },
        { "its write-ahead log", dir.path() / "shop.sqlite-wal" },
        { "its shared memory file (missing)", dir.path() / "sub" / ".." / "shop.sqlite-shm" },
    };
    const std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>>
        writers = {
            { "replace", [](const auto& p) { writeFileAtomic(p, std::string_view("replaced")); } },
            { "append", [](const auto& p) { appendText(p, "appended"); } },
        };
    {
        const FileInUse held(db, "the open database", true);
        for (const auto& [how, write] : writers)
            for (const auto& s : spellings) {
                const auto before = namesIn(dir.path());
                try {
                    write(s.path);
                    ADD_FAILURE() << how << " wrote " << s.what;
                } catch (const FileError& e) {
                    EXPECT_EQ(e.path(), s.path) << how << " " << s.what;
                    EXPECT_NE(e.reason().find("the open database '" + db.string() + "'"),
                        std::string::npos)
                        << how << " " << s.what << ": " << e.what();
                }
                EXPECT_EQ(namesIn(dir.path()), before) << how << " " << s.what;
            }
        EXPECT_EQ(textOf(db), "database");
        EXPECT_EQ(textOf(dir.path() / "shop.sqlite-wal"), "log");
        // Another file of the folder, and a file held without companions.
        EXPECT_NO_THROW(writeFileAtomic(dir.path() / "other.csv", std::string_view("x")));
        const FileInUse script(dir.path() / "other.csv", "the running script");
        EXPECT_THROW(appendText(dir.path() / "other.csv", "y"), FileError);
        EXPECT_NO_THROW(appendText(dir.path() / "other.csv-journal", "y"));
    }
    writeFileAtomic(dir.path() / "link.csv", std::string_view("free again"));
    EXPECT_EQ(textOf(db), "free again");
}

// A replaced file keeps its owner and group; its set-ID bits stay only when
// the process owns it. A process that cannot give the owner writes in place.
TEST(ReplacementFile, KeepsOwnerAndGroupAndNoSetIdForAnotherOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other owners";
    auto dir = TempDir::create("omx-owner");
    ::chmod(dir.path().c_str(), 0777);
    struct Case {
        std::string what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool asOther; // written by the unprivileged user
        mode_t expected;
    };
    const std::vector<Case> cases = {
        { "another user's set-user-ID program", kNobody, kNobody, 04755, false, 0755 },
        { "another user's set-group-ID file", kNobody, 0, 02775, false, 0775 },
        { "our own set-ID program", 0, 0, 06755, false, 06755 },
        { "a group-writable file of root, by its group", 0, kNobody, 0664, true, 0664 },
    };
    for (const auto& c : cases) {
        const auto path = dir.path() / "f";
        std::filesystem::remove(path);
        writeFileAtomic(path, std::string_view("earlier"));
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        struct stat before {
        };
        ::stat(path.c_str(), &before);
        const int rc = inChild(
            [&] {
                writeFileAtomic(path, std::string_view("new content"));
                return 0;
            },
            c.asOther ? kNobody : static_cast<uid_t>(-1));
        EXPECT_EQ(rc, 0) << c.what;
        struct stat after {
        };
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(textOf(path), "new content") << c.what;
        EXPECT_EQ(after.st_uid, c.owner) << c.what;
        EXPECT_EQ(after.st_gid, c.group) << c.what;
        EXPECT_EQ(after.st_mode & 07777, c.expected) << c.what;
        if (c.asOther) {
            EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": written in place";
        }
    }
}

// A link that another user made in a sticky folder anyone may write is not
// followed by a writer (root included); the runner's own links and the
// folder owner's are.
TEST(FileRule, ALinkPlantedInASharedFolderIsNotFollowedByAWriter)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a link of another user";
    auto dir = TempDir::create("omx-sticky");
    const auto shared = dir.path() / "shared";
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const auto secret = dir.path() / "secret";
    writeFileAtomic(secret, std::string_view("root only"));
    ::chmod(secret.c_str(), 0600);
    const auto planted = shared / "export.csv";
    std::filesystem::create_symlink(secret, planted);
    ASSERT_EQ(::lchown(planted.c_str(), kNobody, kNobody), 0);
    try {
        writeFileAtomic(planted, std::string_view("database bytes"));
        ADD_FAILURE() << "followed a planted link";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), planted);
        EXPECT_NE(e.reason().find("Permission denied"), std::string::npos) << e.what();
    }
    EXPECT_THROW(appendText(planted, "rows"), FileError);
    EXPECT_EQ(textOf(secret), "root only");
    EXPECT_EQ(namesIn(shared), std::vector<std::string> { "export.csv" });
    // Our own link is followed; so is one the folder's owner made.
    ASSERT_EQ(::lchown(planted.c_str(), 0, 0), 0);
    writeFileAtomic(planted, std::string_view("ours"));
    EXPECT_EQ(textOf(secret), "ours");
    ASSERT_EQ(::lchown(planted.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(shared.c_str(), kNobody, kNobody), 0);
    appendText(planted, " and theirs");
    EXPECT_EQ(textOf(secret), "ours and theirs");
}

// A target that becomes something else while the new file is written is
// refused at commit and left as it became, with nothing of the writer's.
TEST(ReplacementFile, ATargetChangedWhileWrittenIsRefusedAtCommit)
{
    auto dir = TempDir::create("omx-changed");
    const auto target = dir.path() / "out.csv";
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        { "Not a regular file (a named pipe)",
            [&] {
                std::filesystem::remove(target);
                ::mkfifo(target.c_str(), 0666);
            } },
        { "The file is read-only", [&] { ::chmod(target.c_str(), 0444); } },
    };
    for (const auto& [reason, change] : changes) {
        std::filesystem::remove(target);
        writeFileAtomic(target, std::string_view("earlier"));
        {
            ReplacementFile file(target);
            file.write(bytesOf("new rows"));
            change();
            try {
                file.commit();
                ADD_FAILURE() << "committed over a target that changed: " << reason;
            } catch (const FileError& e) {
                EXPECT_EQ(e.reason(), reason);
            }
        }
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "out.csv" }) << reason;
        if (fileKind(target) == FileKind::Regular) {
            EXPECT_EQ(textOf(target), "earlier");
        }
    }
}

// The temporary file a killed run left beside its target is removed by the
// next replacement in that folder; one a living writer holds, and a new one,
// stay.
TEST(ReplacementFile, ATemporaryFileLeftByAKilledRunIsRemoved)
{
    auto dir = TempDir::create("omx-left");
    const auto left = dir.path() / ".omx-Ab12Cd";
    const auto held = dir.path() / ".omx-Ef34Gh";
    const auto fresh = dir.path() / ".omx-Ij56Kl";
    for (const auto& p : { left, held, fresh })
        writeFileAtomic(p, std::string_view("partial export"));
    const timeval old[2] = { { std::time(nullptr) - 300, 0 }, { std::time(nullptr) - 300, 0 } };
    ::utimes(left.c_str(), old);
    ::utimes(held.c_str(), old);
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    writeFileAtomic(dir.path() / "out.csv", std::string_view("rows"));
    ::close(holder);
    EXPECT_EQ(namesIn(dir.path()),
        (std::vector<std::string> { ".omx-Ef34Gh", ".omx-Ij56Kl", "out.csv" }));
}

// An append writes only what it adds, to the end of the same file; a write
// that fails or an append never committed cuts the file back to its length.
TEST(AppendFile, WritesOnlyWhatItAppendsAndUndoesWhatFails)
{
    auto dir = TempDir::create("omx-append");
    const auto path = dir.path() / "rows.csv";
    const std::string earlier(3000, 'e');
    writeFileAtomic(path, std::string_view(earlier));
    struct stat before {
    };
    ::stat(path.c_str(), &before);
    {
        AppendFile file(path);
        EXPECT_EQ(file.earlierSize(), 3000);
        EXPECT_EQ(file.lastByte(), 'e');
        file.write(bytesOf("row 1\r\n"));
        file.commit();
    }
    struct stat after {
    };
    ::stat(path.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(textOf(path), earlier + "row 1\r\n");
    {
        AppendFile file(path);
        file.write(bytesOf("half a r"));
    }
    EXPECT_EQ(textOf(path), earlier + "row 1\r\n") << "an append never committed stays";
    // Room for the row but not for a copy of the file (a file size limit
    // stands for the full disk); then no room for the rows.
    EXPECT_EQ(inChild(
                  [&] {
                      appendText(path, "row 2\r\n");
                      return 0;
                  },
                  static_cast<uid_t>(-1), 3100),
        0);
    EXPECT_EQ(textOf(path), earlier + "row 1\r\nrow 2\r\n");
    EXPECT_EQ(inChild(
                  [&] {
                      try {
                          appendText(path, std::string(200, 'r'));
                      } catch (const FileError& e) {
                          return e.path() == path ? 3 : 4;
                      }
                      return 0;
                  },
                  static_cast<uid_t>(-1), 3100),
        3);
    EXPECT_EQ(textOf(path), earlier + "row 1\r\nrow 2\r\n") << "cut back to its earlier length";
    // A missing file is made; what is no regular file is refused unopened.
    appendText(dir.path() / "new.csv", "first");
    EXPECT_EQ(textOf(dir.path() / "new.csv"), "first");
    ::mkfifo((dir.path() / "pipe").c_str(), 0666);
    EXPECT_THROW(AppendFile(dir.path() / "pipe"), FileError);
    ::chmod((dir.path() / "new.csv").c_str(), 0444);
    EXPECT_THROW(AppendFile(dir.path() / "new.csv"), FileError);
}

// An append-only file (chattr +a) takes appends; a replacement is refused
// and leaves it as it was.
TEST(AppendFile, AnAppendOnlyFileTakesAppendsButNoReplacement)
{
    auto dir = TempDir::create("omx-append-only");
    const auto path = dir.path() / "log.csv";
    writeFileAtomic(path, std::string_view("a\r\n"));
    if (std::system(("chattr +a '" + path.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "the file system takes no append-only attribute (chattr +a)";
    EXPECT_NO_THROW(appendText(path, "b\r\n"));
    EXPECT_THROW(writeFileAtomic(path, std::string_view("replaced")), FileError);
    EXPECT_EQ(std::system(("chattr -a '" + path.string() + "'").c_str()), 0);
    EXPECT_EQ(textOf(path), "a\r\nb\r\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "log.csv" });
}

// Appends of several processes at once keep every row, whole.
TEST(AppendFile, AppendsAtOnceKeepEveryRow)
{
    auto dir = TempDir::create("omx-append-race");
    const auto path = dir.path() / "rows.csv";
    constexpr int kWriters = 4;
    constexpr int kRows = 300;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            try {
                AppendFile file(path);
                for (int r = 0; r < kRows; ++r)
                    file.write(bytesOf("writer " + std::to_string(w) + " row " + std::to_string(r)
                        + std::string(40, '.') + "\n"));
                file.commit();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    for (const pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::ifstream in(path);
    std::map<std::string, int> seen;
    // Each writer's rows stay one block, in their order.
    std::vector<std::string> order;
    int row = 0;
    for (std::string line; std::getline(in, line);) {
        ++seen[line];
        const std::string writer = line.substr(0, line.find(" row "));
        if (order.empty() || order.back() != writer) {
            order.push_back(writer);
            row = 0;
        }
        EXPECT_EQ(line.rfind(writer + " row " + std::to_string(row++) + ".", 0), 0u) << line;
    }
    EXPECT_EQ(order.size(), static_cast<std::size_t>(kWriters));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kRows));
    for (const auto& [line, n] : seen)
        EXPECT_EQ(n, 1) << line;
}

// A target that becomes a file in use, here or in another run, while the
// new content is written is refused at commit, naming both files, and kept.
TEST(ReplacementFile, ATargetThatBecameAFileInUseIsRefusedAtCommit)
{
    auto dir = TempDir::create("omx-late-in-use");
    const auto path = dir.path() / "shop.sqlite";
    for (const bool otherRun : { false, true }) {
        writeFileAtomic(path, std::string_view("database"));
        ReplacementFile file(path);
        file.write(bytesOf("export"));
        FileInUse held;
        int other = -1;
        if (otherRun) {
            other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(other, LOCK_SH), 0);
        } else {
            held = FileInUse(path, "the open database", true);
        }
        try {
            file.commit();
            ADD_FAILURE() << "replaced a file in use";
        } catch (const FileError& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_NE(e.reason().find(otherRun ? "in use by another program" : path.string()),
                std::string::npos)
                << e.what();
        }
        if (other >= 0)
            ::close(other);
        EXPECT_EQ(textOf(path), "database");
    }
    EXPECT_EQ(namesIn(dir.path()).size(), 1u);
}

TEST(FileRule, AFileWhoseSizeReadsZeroIsReadToTheEnd)
{
    std::ifstream in("/proc/version");
    std::string line;
    if (!std::getline(in, line))
        GTEST_SKIP() << "no /proc/version";
    EXPECT_EQ(textOf("/proc/version"), line + "\n");
}

// The users a test of the shared-folder rule plays: the one who runs the
// writer or reader, and another who planted a link or made a file in a
// sticky folder anyone may write. Run as root, the other user is nobody;
// run as a plain user (nobody, in a child of a root run), a third one.
struct SharedFolderUsers {
    uid_t runner;
    uid_t other;
    const char* what;
};

constexpr uid_t kThirdUser = 12345;

std::vector<SharedFolderUsers> sharedFolderUsers()
{
    return { { 0, kNobody, "as root" }, { kNobody, kThirdUser, "as a plain user" } };
}

// The layout of a shared-folder test: `private` belongs to the runner
// (0700) and holds data.csv; `shared` is sticky and world-writable (root's).
struct SharedLayout {
    std::filesystem::path root;
    std::filesystem::path privateDir;
    std::filesystem::path data;
    std::filesystem::path shared;
};

SharedLayout makeSharedLayout(const TempDir& dir, uid_t runner)
{
    SharedLayout l;
    l.root = dir.path();
    ::chmod(l.root.c_str(), 0755);
    l.privateDir = l.root / ("private" + std::to_string(runner));
    std::filesystem::create_directory(l.privateDir);
    l.data = l.privateDir / "data.csv";
    writeFileAtomic(l.data, std::string_view("1,secret,\r\n"));
    l.shared = l.root / ("shared" + std::to_string(runner));
    std::filesystem::create_directory(l.shared);
    ::chmod(l.shared.c_str(), 01777);
    if (::chown(l.data.c_str(), runner, runner) != 0
        || ::chown(l.privateDir.c_str(), runner, runner) != 0)
        ADD_FAILURE() << "cannot give the private folder";
    ::chmod(l.privateDir.c_str(), 0700);
    return l;
}

// A link another user planted in a shared folder is refused wherever it
// stands in the path (the last name, a folder on the way, a link reached
// through one of the runner's own), to readers as to writers, and the
// runner's private file stays as it was; the runner's own links there are
// followed.
TEST(FileRule, ALinkPlantedInASharedFolderIsRefusedAtEveryStepToReadersAndWriters)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make links of other users";
    for (const auto& users : sharedFolderUsers()) {
        auto dir = TempDir::create("omx-planted");
        const SharedLayout l = makeSharedLayout(dir, users.runner);
        const auto plant
            = [&](const std::filesystem::path& link, const std::filesystem::path& to, uid_t owner) {
                  std::filesystem::create_symlink(to, link);
                  if (::lchown(link.c_str(), owner, owner) != 0)
                      ADD_FAILURE() << "cannot give the link " << link;
              };
        plant(l.shared / "last.csv", l.data, users.other);
        plant(l.shared / "folder", l.privateDir, users.other);
        plant(l.shared / "mine.csv", l.shared / "last.csv", users.runner);
        plant(l.shared / "own", l.privateDir, users.runner);
        const std::vector<std::filesystem::path> planted
            = { l.shared / "last.csv", l.shared / "folder" / "data.csv", l.shared / "mine.csv",
                  l.shared / "folder" / "new.csv" };
        const int rc = inChild(
            [&]() {
                int step = 0;
                for (const auto& path : planted) {
                    const std::vector<std::function<void()>> uses = {
                        [&] { checkFileToRead(path); },
                        [&] { ::close(openFileToRead(path)); },
                        [&] { readFile(path); },
                        [&] { writeFileAtomic(path, std::string_view("replaced")); },
                        [&] { appendText(path, "appended"); },
                    };
                    for (const auto& use : uses) {
                        ++step;
                        try {
                            use();
                            return step; // followed
                        } catch (const FileError& e) {
                            if (e.path() != path
                                || e.reason().find("a link that another user made in a shared "
                                                   "folder")
                                    == std::string::npos)
                                return 100 + step;
                        }
                    }
                }
                // The runner's own link, through a folder as at the end.
                if (textOf(l.shared / "own" / "data.csv") != "1,secret,\r\n")
                    return 200;
                writeFileAtomic(l.shared / "own" / "data.csv", std::string_view("2,own,\r\n"));
                return 0;
            },
            users.runner == 0 ? static_cast<uid_t>(-1) : users.runner);
        EXPECT_EQ(rc, 0) << users.what << ": use " << rc;
        EXPECT_EQ(textOf(l.data), "2,own,\r\n") << users.what;
        EXPECT_FALSE(std::filesystem::exists(l.privateDir / "new.csv")) << users.what;
    }
}

// A file another user made in a shared folder is theirs to fill: neither a
// replacement nor an append writes into it or takes it over, as root or as
// a plain user; the runner's own file beside it is written.
TEST(FileRule, AFileAnotherUserMadeInASharedFolderIsNotWrittenInto)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other users";
    for (const auto& users : sharedFolderUsers()) {
        auto dir = TempDir::create("omx-theirs");
        const SharedLayout l = makeSharedLayout(dir, users.runner);
        const auto theirs = l.shared / "report.csv";
        writeFileAtomic(theirs, std::string_view("theirs\n"));
        ASSERT_EQ(::chown(theirs.c_str(), users.other, users.other), 0);
        ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
        const auto mine = l.shared / "mine.csv";
        const int rc = inChild(
            [&]() {
                int step = 0;
                for (const auto& use : std::vector<std::function<void()>> {
                         [&] { writeFileAtomic(theirs, std::string_view("mine\n")); },
                         [&] { appendText(theirs, "mine\n"); } }) {
                    ++step;
                    try {
                        use();
                        return step;
                    } catch (const FileError& e) {
                        if (e.reason().find("a file that another user made in a shared folder")
                            == std::string::npos)
                            return 100 + step;
                    }
                }
                writeFileAtomic(mine, std::string_view("mine\n"));
                appendText(mine, "more\n");
                return 0;
            },
            users.runner == 0 ? static_cast<uid_t>(-1) : users.runner);
        EXPECT_EQ(rc, 0) << users.what;
        struct stat st {
        };
        ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, users.other) << users.what;
        EXPECT_EQ(st.st_mode & 07777, 0666u) << users.what;
        EXPECT_EQ(textOf(theirs), "theirs\n") << users.what;
        EXPECT_EQ(textOf(mine), "mine\nmore\n") << users.what;
        EXPECT_EQ(namesIn(l.shared), (std::vector<std::string> { "mine.csv", "report.csv" }));
    }
}

// An append waits for another run's append for a bounded time, then fails
// naming the file and leaves it as it was; one that ends within the bound
// is waited for. A database open in another run (a shared lock) is refused
// at once by every writer.
TEST(AppendFile, AWaitForAnotherWriterIsBounded)
{
    auto dir = TempDir::create("omx-lock-wait");
    const auto path = dir.path() / "log.csv";
    writeFileAtomic(path, std::string_view("earlier\n"));
    const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    setFileLockWait(std::chrono::milliseconds(300));
    auto started = std::chrono::steady_clock::now();
    try {
        appendText(path, "late\n");
        ADD_FAILURE() << "appended under another writer's lock";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), path);
        EXPECT_NE(e.reason().find("locked by another program"), std::string::npos) << e.what();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(textOf(path), "earlier\n");

    // Let go within the bound: the append waits and is written.
    setFileLockWait(std::chrono::seconds(20));
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::flock(other, LOCK_UN);
    });
    appendText(path, "waited\n");
    release.join();
    EXPECT_EQ(textOf(path), "earlier\nwaited\n");

    // A shared lock: a database open in another run. No wait, no write.
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    started = std::chrono::steady_clock::now();
    for (const auto& use : std::vector<std::function<void()>> { [&] { appendText(path, "rows\n"); },
             [&] { writeFileAtomic(path, std::string_view("replaced\n")); } }) {
        try {
            use();
            ADD_FAILURE() << "wrote a file held by another run";
        } catch (const FileError& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_NE(e.reason().find("in use by another program"), std::string::npos) << e.what();
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ::close(other);
    setFileLockWait(std::chrono::seconds(30));
    EXPECT_EQ(textOf(path), "earlier\nwaited\n");
}

// Runs a shell command; answers its output.
std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, p)) > 0;)
            out.append(block, n);
        ::pclose(p);
    }
    return out;
}

bool aclToolsPresent()
{
    return std::system("command -v setfacl >/dev/null && command -v getfacl >/dev/null") == 0;
}

// A replaced file keeps its ACL and its extended attributes with its mode;
// a new file in a folder with a default ACL gets what the system gives any
// new file there, nothing narrowed later.
TEST(ReplacementFile, KeepsTheAclAndExtendedAttributesAndANewFileGetsTheFoldersDefaultAcl)
{
    if (!aclToolsPresent())
        GTEST_SKIP() << "setfacl and getfacl are not installed (scripts/setup installs them)";
    auto dir = TempDir::create("omx-acl");
    const auto path = dir.path() / "shop.csv";
    writeFileAtomic(path, std::string_view("earlier\n"));
    ::chmod(path.c_str(), 0640);
    const std::string quoted = "'" + path.string() + "'";
    ASSERT_EQ(std::system(("setfacl -m u:nobody:rw,g::r " + quoted).c_str()), 0);
    const char* value = "shop";
    if (::setxattr(path.c_str(), "user.origin", value, std::strlen(value), 0) != 0)
        GTEST_SKIP() << "the file system takes no user attributes";
    const std::string acl = commandOutput("getfacl -cp " + quoted + " 2>/dev/null");
    ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
    struct stat before {
    };
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    writeFileAtomic(path, std::string_view("new\n"));
    EXPECT_EQ(textOf(path), "new\n");
    EXPECT_EQ(commandOutput("getfacl -cp " + quoted + " 2>/dev/null"), acl);
    char kept[16] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.origin", kept, sizeof kept), 4);
    EXPECT_STREQ(kept, "shop");
    struct stat after {
    };
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";

    // A folder with a default ACL: the new file is as the system makes any
    // new file there (0666 asked, the ACL applied, the umask left aside).
    const auto folder = dir.path() / "acl-folder";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(
        std::system(
            ("setfacl -d -m u::rw,g::rw,o::r,u:nobody:rw,m::rw '" + folder.string() + "'").c_str()),
        0);
    const mode_t mask = ::umask(077);
    writeFileAtomic(folder / "export.csv", std::string_view("rows\n"));
    const int fd = ::open((folder / "reference").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ::umask(mask);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string made
        = commandOutput("getfacl -cp '" + (folder / "export.csv").string() + "' 2>/dev/null");
    EXPECT_NE(made.find("user:nobody:rw-"), std::string::npos) << made;
    EXPECT_EQ(
        made, commandOutput("getfacl -cp '" + (folder / "reference").string() + "' 2>/dev/null"));
}

// A folder renamed while a file is written in it keeps nothing of the
// writer's, whether the writer is dropped or its commit fails.
TEST(ReplacementFile, AFolderRenamedWhileAFileIsWrittenKeepsNoTemporaryFile)
{
    auto dir = TempDir::create("omx-renamed");
    for (const bool commit : { false, true }) {
        const auto folder = dir.path() / "reports";
        std::filesystem::create_directory(folder);
        {
            ReplacementFile file(folder / "out.csv");
            file.write(bytesOf(std::string(100000, 'x')));
            std::filesystem::rename(folder, dir.path() / "moved");
            if (commit) {
                EXPECT_THROW(file.commit(), FileError);
            }
        }
        EXPECT_TRUE(namesIn(dir.path() / "moved").empty()) << (commit ? "commit" : "dropped");
        std::filesystem::remove_all(dir.path() / "moved");
    }
}

} // namespace
} // namespace omx
