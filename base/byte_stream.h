#pragma once

#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace omx
{

// Raised by streams: a short read, a failed write, a bad seek, a file that
// cannot be opened. what() names the operation, the byte offset and, for
// files, the path and the system's error text.
class StreamError : public std::runtime_error
{
public:
    StreamError(const std::string& message, std::int64_t offset)
        : std::runtime_error(message)
        , m_offset(offset)
    {
    }
    // Stream position at which the operation failed.
    std::int64_t offset() const { return m_offset; }

private:
    std::int64_t m_offset;
};

// A file named by a person, a script or a program that cannot be used:
// what() as StreamError's ("cannot open file '<path>': <reason>"); path()
// and reason() for callers that say it in their own words.
class FileError : public StreamError
{
public:
    FileError(const std::string& what, std::filesystem::path path, std::string reason,
        std::int64_t offset = 0);
    const std::filesystem::path& path() const { return m_path; }
    // Why, without the path: the system's error text ("No such file or
    // directory"), "Not a regular file (a named pipe)", "The file is
    // read-only".
    const std::string& reason() const { return m_reason; }

private:
    std::filesystem::path m_path;
    std::string m_reason;
};

// The one rule for every file path that a person, a script or a program
// names. A path that names no regular file (a named pipe, a device node, a
// folder, a socket) is refused before anything opens it, so no open can
// wait on a pipe's other end, read a device without end or replace it; the
// error names the path. Symbolic links are followed to the file they name,
// but one that another user planted in a sticky folder anyone may write is
// refused wherever it stands in the path, for readers as for writers.
// Readers open through openFileToRead (or FileStream, readFile), writers of
// whole files through ReplacementFile (or writeFileAtomic), which may
// create a missing file. Code that hands the path to another library (the
// database engine, the PDF writer, the picture loader of a dialog) asks
// checkFileToRead first.

// What a path names, asked of the system without opening it.
enum class FileKind { Missing, Regular, Folder, Pipe, Device, Socket, Other };
FileKind fileKind(const std::filesystem::path& path);

// "Not a regular file (a named pipe)" and its siblings; "No such file or
// directory" for a missing file; empty for a regular file.
std::string fileKindReason(FileKind kind);

// Throws FileError ("cannot open file") unless `path` names a regular file
// (a missing file included). Opens nothing.
void checkFileToRead(const std::filesystem::path& path);

// The file `path` names, every symbolic link on the way followed (what
// follows a missing part kept as written): the name the system opens, for
// the files another library opens beside it (the database engine's
// journals). Throws FileError ("cannot open file") for a link that another
// user planted in a sticky folder anyone may write, wherever it stands.
std::filesystem::path resolveLinks(const std::filesystem::path& path);

// Opens a regular file for reading and returns its descriptor, which the
// caller closes. The path is checked first; the open itself cannot block
// (O_NONBLOCK, cleared once open) and what was opened is checked again, so
// a file swapped for a pipe between the two is refused too. Throws
// FileError.
int openFileToRead(const std::filesystem::path& path);

// Files this process has in use: the open databases (with the journal and
// write-ahead files the database engine keeps beside them), the report being
// printed, the CSV file being imported, the running script. Every writer
// (ReplacementFile, AppendFile) refuses a target that is one of them,
// compared by device and inode however the path spells it (a second name, a
// link, a relative path); the error names both files. A FileInUse object
// holds its file in the list while it lives.
class FileInUse
{
public:
    FileInUse() = default;
    // `role` says what the file is ("the open database"). A missing file is
    // not held. With `companions`, the names the database engine adds to the
    // file's name ("-journal", "-wal", "-shm") are in use too, whether they
    // exist or not.
    // With `lockAgainstOtherRuns`, the descriptors the process has open on
    // the file (the database engine's) take a shared lock, so that writers
    // in other runs of the program refuse the file too.
    FileInUse(const std::filesystem::path& path, std::string role, bool companions = false,
        bool lockAgainstOtherRuns = false);
    ~FileInUse();
    FileInUse(FileInUse&& other) noexcept;
    FileInUse& operator=(FileInUse&& other) noexcept;
    FileInUse(const FileInUse&) = delete;
    FileInUse& operator=(const FileInUse&) = delete;

private:
    std::uint64_t m_id = 0;
};

// Throws FileError ("cannot write file '<target>': The file is the open
// database '<path>'") when `target` names a file in use.
void refuseFileInUse(const std::filesystem::path& target);

enum class SeekOrigin { Begin, Current, End };

// A byte stream with a position, as the class library's TStream.
class Stream
{
public:
    virtual ~Stream() = default;
    // Reads up to `count` bytes at the position; returns how many were read
    // (fewer only at the end of the stream).
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
    // Writes all `count` bytes at the position, extending the stream; throws
    // StreamError when that is not possible (read-only stream, disk full).
    virtual void write(const void* data, std::size_t count) = 0;
    // Moves the position; returns the new position. A position before 0
    // throws; one past the end is allowed (a later write fills with zeros).
    virtual std::int64_t seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t size() = 0;

    std::int64_t position() { return seek(0, SeekOrigin::Current); }
    void setPosition(std::int64_t pos) { seek(pos, SeekOrigin::Begin); }
    // Reads exactly `count` bytes or throws StreamError ("read past end").
    void readExact(void* buffer, std::size_t count);
    std::vector<std::uint8_t> readBytes(std::size_t count);
    // Everything from the position to the end.
    std::vector<std::uint8_t> readToEnd();

    // As write(). Bytes that fit in the stream's put area are copied there
    // without a call to write(); the little-endian writers below use it, so
    // a record of many small fields costs a few instructions a field on a
    // stream that offers one.
    void put(const void* data, std::size_t count)
    {
        if (count != 0 && count <= static_cast<std::size_t>(m_putEnd - m_putAt)) {
            std::memcpy(m_putAt, data, count);
            m_putAt += count;
        } else {
            write(data, count);
        }
    }

    // As readExact(). Bytes that the stream's get area holds are copied
    // from it without a call to read(); the little-endian readers below
    // use it, as the writers use put().
    void take(void* buffer, std::size_t count)
    {
        if (count != 0 && m_getAt && count <= static_cast<std::size_t>(m_getEnd - m_getAt)) {
            std::memcpy(buffer, m_getAt, count);
            m_getAt += count;
        } else {
            readExact(buffer, count);
        }
    }

protected:
    // The get area: the bytes [m_getAt, m_getEnd) from the stream's
    // position on that take() may read. Empty (null) unless a stream sets
    // it; one that does takes m_getAt as its position in each of its
    // virtual members before anything else, and sets the area again (or
    // empties it) after anything that moves the position or the memory.
    const std::uint8_t* m_getAt = nullptr;
    const std::uint8_t* m_getEnd = nullptr;
    // The put area: the memory [m_putAt, m_putEnd) at the stream's
    // position that put() may fill. Empty unless a stream sets it; one that
    // does takes m_putAt as its position (and as its end, when past it)
    // in each of its virtual members before anything else, and sets the
    // area again (or empties it) after anything that moves the position or
    // the memory.
    std::uint8_t* m_putAt = nullptr;
    std::uint8_t* m_putEnd = nullptr;
};

// A growable stream in memory that owns its bytes.
class MemoryStream : public Stream
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes)
        : m_data(std::move(bytes))
    {
    }

    std::size_t read(void* buffer, std::size_t count) override;
    void write(const void* data, std::size_t count) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override { return static_cast<std::int64_t>(m_data.size()); }

    const std::vector<std::uint8_t>& data() const { return m_data; }
    // Hands the bytes over; the stream is empty afterwards.
    std::vector<std::uint8_t> take();
    void clear();

private:
    std::vector<std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

// A read-only stream over bytes owned by the caller, which must outlive it.
class ByteViewStream : public Stream
{
public:
    explicit ByteViewStream(std::span<const std::uint8_t> bytes)
        : m_data(bytes)
    {
        openGetArea();
    }

    std::size_t read(void* buffer, std::size_t count) override;
    void write(const void* data, std::size_t count) override; // throws
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override { return static_cast<std::int64_t>(m_data.size()); }

private:
    // The get area is the rest of the bytes; past their end it is empty
    // and m_pos alone keeps the position.
    void takeGetArea()
    {
        if (m_getAt)
            m_pos = static_cast<std::size_t>(m_getAt - m_data.data());
    }
    void openGetArea()
    {
        if (m_pos < m_data.size()) {
            m_getAt = m_data.data() + m_pos;
            m_getEnd = m_data.data() + m_data.size();
        } else {
            m_getAt = m_getEnd = nullptr;
        }
    }

    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

// A buffered stream over a file; closes it when destroyed. The position and
// the size are kept by the stream itself, so asking for them (as the readers
// of bounded formats do before every record) costs no system call and keeps
// the read buffer: reading a file is linear in its size. The size is the
// file's size when opened, grown by this stream's writes; a change made to
// the file by another process while it is open is not seen. A folder cannot
// be opened, and no path that names something else than a regular file (the
// file rule above): Read opens through openFileToRead; Create and ReadWrite
// refuse a read-only file whatever the rights of the process.
class FileStream : public Stream
{
public:
    enum class Mode {
        Read, // existing file, read only
        Create, // created or truncated, read and write
        ReadWrite, // existing file, read and write
    };
    // Throws StreamError when the file cannot be opened.
    FileStream(const std::filesystem::path& path, Mode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t read(void* buffer, std::size_t count) override;
    void write(const void* data, std::size_t count) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override;
    // Flushes buffered writes; throws StreamError on failure.
    void flush();
    const std::filesystem::path& path() const { return m_path; }

private:
    enum class LastOp { None, Read, Write };
    [[noreturn]] void fail(const char* what);
    // The C library needs a seek between a write and a read that follows it
    // (and the reverse); made only when the direction changes.
    void turnTo(LastOp op);
    std::filesystem::path m_path;
    std::FILE* m_file = nullptr;
    std::int64_t m_pos = 0;
    std::int64_t m_size = 0;
    LastOp m_last = LastOp::None;
};

// Copies `count` bytes (all to the end when negative) from `from` to `to`;
// returns the number copied. Throws when a positive count is not available.
std::int64_t copyStream(Stream& from, Stream& to, std::int64_t count = -1);

// Little-endian readers; each throws StreamError at the end of the stream.
namespace detail
{
template <typename T> T readLE(Stream& s)
{
    std::uint8_t b[sizeof(T)];
    s.take(b, sizeof b);
    std::make_unsigned_t<T> v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        v = static_cast<std::make_unsigned_t<T>>((v << 8) | b[i]);
    return static_cast<T>(v);
}
} // namespace detail

inline std::uint8_t readU8(Stream& s)
{
    return detail::readLE<std::uint8_t>(s);
}
inline std::uint16_t readU16(Stream& s)
{
    return detail::readLE<std::uint16_t>(s);
}
inline std::uint32_t readU32(Stream& s)
{
    return detail::readLE<std::uint32_t>(s);
}
inline std::uint64_t readU64(Stream& s)
{
    return detail::readLE<std::uint64_t>(s);
}
inline std::int16_t readI16(Stream& s)
{
    return detail::readLE<std::int16_t>(s);
}
inline std::int32_t readI32(Stream& s)
{
    return detail::readLE<std::int32_t>(s);
}
inline float readF32(Stream& s)
{
    return std::bit_cast<float>(detail::readLE<std::uint32_t>(s));
}
inline double readF64(Stream& s)
{
    return std::bit_cast<double>(detail::readLE<std::uint64_t>(s));
}
// `count` bytes as a string (no terminator expected).
std::string readString(Stream& s, std::size_t count);

// Little-endian writers.
namespace detail
{
template <typename T> void writeLE(Stream& s, T value)
{
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    if constexpr (std::endian::native == std::endian::little) {
        s.put(&v, sizeof v);
    } else {
        std::uint8_t b[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            b[i] = static_cast<std::uint8_t>(v & 0xFF);
            v = static_cast<std::make_unsigned_t<T>>(v >> 8);
        }
        s.put(b, sizeof b);
    }
}
} // namespace detail

inline void writeU8(Stream& s, std::uint8_t v)
{
    detail::writeLE(s, v);
}
inline void writeU16(Stream& s, std::uint16_t v)
{
    detail::writeLE(s, v);
}
inline void writeU32(Stream& s, std::uint32_t v)
{
    detail::writeLE(s, v);
}
inline void writeU64(Stream& s, std::uint64_t v)
{
    detail::writeLE(s, v);
}
inline void writeI16(Stream& s, std::int16_t v)
{
    detail::writeLE(s, v);
}
inline void writeI32(Stream& s, std::int32_t v)
{
    detail::writeLE(s, v);
}
inline void writeF32(Stream& s, float v)
{
    detail::writeLE(s, std::bit_cast<std::uint32_t>(v));
}
inline void writeF64(Stream& s, double v)
{
    detail::writeLE(s, std::bit_cast<std::uint64_t>(v));
}
// The bytes only.
inline void writeString(Stream& s, std::string_view text)
{
    s.put(text.data(), text.size());
}

// A file that replaces `target` only once it is complete: every writer of
// whole files (writeFileAtomic, the reports, the exports, the PDF print
// target, the settings) fills an empty temporary file beside the target
// (same folder, so the rename cannot cross file systems; a short
// unpredictable name of its own) and commit() renames it over the target.
// Destroyed without a commit, it removes the temporary file (from the
// folder it was made in, even one renamed meanwhile), so a failed or
// cancelled write leaves an earlier file of that name as it was and nothing
// of its own.
// Permissions: a new file is made as any new file (0666 less the umask, or
// what the folder's default ACL gives) and nothing narrows it later. A
// replaced file keeps its permissions, its ACL and extended attributes, its
// owner and its group (given to the new file, which is private (0600) until
// then); the set-user-ID and set-group-ID bits are kept only when the
// process owns the file. A file whose owner, group or an attribute the
// process cannot give is written in place.
// What a file is stays as it was: a symbolic link is followed and the file
// it names is replaced (the link stays), but a link in a sticky folder that
// anyone may write (the temporary folder) is followed only when it belongs
// to the process or to the folder's owner, as the system does for opens,
// wherever it stands in the path (a folder's link as much as the last
// name); and a file that another user made in such a folder is not written
// into (the system's rule for regular files there). A path that names no
// regular file (a named pipe, a device, a folder), a read-only file
// (whatever the rights of the process), a file in use (FileInUse) and a
// file another run of the program holds (a database open there, an append
// under way) are refused at construction, before anything is written; a
// target that became one of these meanwhile is refused at commit. A
// writable file with more than one name (hard links) or in a folder that
// takes no new name is written in place on commit, its earlier content kept
// aside in an unnamed temporary file (never in memory) and put back when a
// write fails part-way. The constructor, write and commit throw FileError.
class ReplacementFile
{
public:
    explicit ReplacementFile(std::filesystem::path target);
    ~ReplacementFile();
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The temporary file, for writers that open it by name; they must have
    // closed it before commit.
    const std::filesystem::path& path() const { return m_temp; }
    const std::filesystem::path& target() const { return m_target; }
    // Appends to the temporary file.
    void write(std::span<const std::uint8_t> bytes);
    // Flushes the temporary file to disk and renames it over the target.
    // Called once.
    void commit();

private:
    void commitInPlace();

    std::filesystem::path m_target;
    std::filesystem::path m_file; // the target with its links followed
    std::filesystem::path m_temp;
    std::string m_tempName; // its name in the folder m_dirFd
    int m_fd = -1;
    int m_dirFd = -1; // the folder that holds the temporary file
    std::int64_t m_written = 0;
    bool m_committed = false;
    bool m_inPlace = false;
    bool m_exists = false; // the target existed when the file was made
};

// Appends to a file under the rule of ReplacementFile (no pipe, device,
// folder, read-only file, file in use, another user's file in a shared
// folder or planted link; a missing file is created with 0666 less the
// umask). Only what is appended is written: the file is opened for
// appending and held under an exclusive lock (flock) until commit or
// destruction, so appends of other runs wait their turn and every one of
// them is kept; the wait is bounded (setFileLockWait), then the append
// fails naming the file, and a database open in another run (its shared
// lock) is refused at once. A write that fails, or an append destroyed
// without a commit, cuts the file back to its earlier length: the earlier
// content stays and nothing is half written. Throws FileError.
class AppendFile
{
public:
    explicit AppendFile(std::filesystem::path target);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    const std::filesystem::path& target() const { return m_target; }
    // The file's length when the append began (under the lock).
    std::int64_t earlierSize() const { return m_earlier; }
    // The file's last byte before the append; -1 for an empty file.
    int lastByte() const { return m_lastByte; }
    void write(std::span<const std::uint8_t> bytes);
    // Flushes the appended bytes to disk and releases the file. Called once.
    void commit();

private:
    // Takes the exclusive lock, waiting at most the bound; answers errno.
    int lockToAppend();
    // Cuts the file back to its earlier length and releases it.
    void undo();

    std::filesystem::path m_target;
    int m_fd = -1;
    std::int64_t m_earlier = 0;
    std::int64_t m_written = 0;
    int m_lastByte = -1;
};

// How long an append waits for another run's append to the same file (or
// anyone's lock on it) before it fails: 30 s unless set (tests shorten it).
// The settings' write lock waits as long.
void setFileLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds fileLockWait();

// Whole files. readFile throws StreamError; writeFileAtomic writes `bytes`
// through a ReplacementFile, so readers see the old or the new content,
// never a part.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
void writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void writeFileAtomic(const std::filesystem::path& path, std::string_view text);

} // namespace omx
