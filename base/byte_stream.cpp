#include "base/byte_stream.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace omx
{
namespace
{

static_assert(
    std::endian::native == std::endian::little || std::endian::native == std::endian::big);

std::int64_t newPosition(
    std::int64_t current, std::int64_t size, std::int64_t offset, SeekOrigin origin)
{
    const std::int64_t base = origin == SeekOrigin::Begin ? 0
        : origin == SeekOrigin::Current                   ? current
                                                          : size;
    const std::int64_t pos = base + offset;
    if (pos < 0)
        throw StreamError("seek before the start of the stream", current);
    return pos;
}

// Throws the short read's error unless `count` bytes follow the position.
void requireAvailable(Stream& s, std::size_t count)
{
    const std::int64_t start = s.position();
    const std::int64_t available = s.size() - start;
    if (available < 0 || static_cast<std::uint64_t>(available) < count)
        throw StreamError("read past end of stream at offset " + std::to_string(start), start);
}

// The process's file creation mask, read without changing it.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

// The error of `what` on `path` for the system's error `err`.
[[noreturn]] void failWith(
    const std::string& what, const std::filesystem::path& path, int err, std::int64_t offset = 0)
{
    throw FileError(what, path, std::strerror(err), offset);
}

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

// Refuses what names no regular file; `what` begins the error text.
// The status of a file just opened; a descriptor whose status cannot be
// read is closed and its error raised.
struct stat statOpened(int fd, const std::filesystem::path& path)
{
    struct stat opened {
    };
    if (::fstat(fd, &opened) != 0) {
        const int err = errno;
        ::close(fd);
        failWith("cannot open file", path, err);
    }
    return opened;
}

void requireRegular(const std::string& what, const std::filesystem::path& path, mode_t mode)
{
    const FileKind kind = kindOf(mode);
    if (kind != FileKind::Regular)
        throw FileError(what, path, fileKindReason(kind));
}

} // namespace

FileError::FileError(
    const std::string& what, std::filesystem::path path, std::string reason, std::int64_t offset)
    : StreamError(what + " '" + path.string() + "': " + reason, offset)
    , m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

FileKind fileKind(const std::filesystem::path& path)
{
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        return FileKind::Missing;
    return kindOf(st.st_mode);
}

std::string fileKindReason(FileKind kind)
{
    switch (kind) {
    case FileKind::Missing:
        return std::strerror(ENOENT);
    case FileKind::Regular:
        return {};
    case FileKind::Folder:
        return "Not a regular file (a folder)";
    case FileKind::Pipe:
        return "Not a regular file (a named pipe)";
    case FileKind::Device:
        return "Not a regular file (a device)";
    case FileKind::Socket:
        return "Not a regular file (a socket)";
    case FileKind::Other:
        break;
    }
    return "Not a regular file";
}

void checkFileToRead(const std::filesystem::path& path)
{
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        failWith("cannot open file", path, errno);
    requireRegular("cannot open file", path, st.st_mode);
}

int openFileToRead(const std::filesystem::path& path)
{
    struct stat before {
    };
    if (::stat(path.c_str(), &before) != 0)
        failWith("cannot open file", path, errno);
    requireRegular("cannot open file", path, before.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        failWith("cannot open file", path, errno);
    const struct stat opened = statOpened(fd, path);
    if (!S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev
        || opened.st_ino != before.st_ino) {
        ::close(fd);
        throw FileError("cannot open file", path,
            S_ISREG(opened.st_mode) ? "The file changed while it was opened"
                                    : fileKindReason(kindOf(opened.st_mode)));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        const int err = errno;
        ::close(fd);
        failWith("cannot open file", path, err);
    }
    return fd;
}

void Stream::readExact(void* buffer, std::size_t count)
{
    // The position is asked for only when the read falls short: a record
    // reader reads many small fields.
    const std::size_t got = read(buffer, count);
    if (got != count) {
        const std::int64_t start = position() - static_cast<std::int64_t>(got);
        throw StreamError("read past end of stream at offset " + std::to_string(start), start);
    }
}

std::vector<std::uint8_t> Stream::readBytes(std::size_t count)
{
    requireAvailable(*this, count);
    std::vector<std::uint8_t> bytes(count);
    readExact(bytes.data(), count);
    return bytes;
}

std::vector<std::uint8_t> Stream::readToEnd()
{
    const std::int64_t rest = size() - position();
    return readBytes(rest > 0 ? static_cast<std::size_t>(rest) : 0);
}

// -------------------------------------------------------------- MemoryStream

std::size_t MemoryStream::read(void* buffer, std::size_t count)
{
    if (m_pos >= m_data.size())
        return 0;
    const std::size_t n = std::min(count, m_data.size() - m_pos);
    if (n == 0)
        return 0;
    std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return n;
}

void MemoryStream::write(const void* data, std::size_t count)
{
    if (count == 0)
        return;
    if (m_pos + count > m_data.size())
        m_data.resize(m_pos + count);
    std::memcpy(m_data.data() + m_pos, data, count);
    m_pos += count;
}

std::int64_t MemoryStream::seek(std::int64_t offset, SeekOrigin origin)
{
    m_pos = static_cast<std::size_t>(
        newPosition(static_cast<std::int64_t>(m_pos), size(), offset, origin));
    return static_cast<std::int64_t>(m_pos);
}

std::vector<std::uint8_t> MemoryStream::take()
{
    m_pos = 0;
    return std::exchange(m_data, {});
}

void MemoryStream::clear()
{
    m_data.clear();
    m_pos = 0;
}

// ------------------------------------------------------------ ByteViewStream

std::size_t ByteViewStream::read(void* buffer, std::size_t count)
{
    takeGetArea();
    if (m_pos >= m_data.size())
        return 0;
    const std::size_t n = std::min(count, m_data.size() - m_pos);
    if (n == 0)
        return 0;
    std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    openGetArea();
    return n;
}

void ByteViewStream::write(const void*, std::size_t)
{
    takeGetArea();
    throw StreamError("stream is read-only", static_cast<std::int64_t>(m_pos));
}

std::int64_t ByteViewStream::seek(std::int64_t offset, SeekOrigin origin)
{
    takeGetArea();
    m_pos = static_cast<std::size_t>(
        newPosition(static_cast<std::int64_t>(m_pos), size(), offset, origin));
    openGetArea();
    return static_cast<std::int64_t>(m_pos);
}

// ---------------------------------------------------------------- FileStream

FileStream::FileStream(const std::filesystem::path& path, Mode mode)
    : m_path(path)
{
    int fd = -1;
    if (mode == Mode::Read) {
        fd = openFileToRead(path);
    } else {
        // An existing path must name a regular file; Create may make it.
        struct stat st {
        };
        if (::stat(path.c_str(), &st) == 0) {
            requireRegular("cannot open file", path, st.st_mode);
            // A read-only file stays as it is, whoever asks (root included).
            if ((st.st_mode & 0222) == 0)
                throw FileError("cannot open file", path, "The file is read-only");
        } else if (mode == Mode::ReadWrite)
            failWith("cannot open file", path, errno);
        const int how = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC
            | (mode == Mode::Create ? O_CREAT | O_TRUNC : 0);
        fd = ::open(path.c_str(), how, 0666);
        if (fd < 0)
            failWith("cannot open file", path, errno);
        const struct stat opened = statOpened(fd, path);
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            requireRegular("cannot open file", path, opened.st_mode);
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    m_file = ::fdopen(fd, mode == Mode::Read ? "rb" : "r+b");
    if (!m_file) {
        const int err = errno;
        ::close(fd);
        failWith("cannot open file", path, err);
    }
    struct stat st {
    };
    ::fstat(::fileno(m_file), &st);
    m_size = static_cast<std::int64_t>(st.st_size);
}

FileStream::~FileStream()
{
    if (m_file)
        std::fclose(m_file);
}

void FileStream::fail(const char* what)
{
    throw FileError(what, m_path, std::strerror(errno), m_pos);
}

void FileStream::turnTo(LastOp op)
{
    if (m_last != LastOp::None && m_last != op && fseeko(m_file, m_pos, SEEK_SET) != 0)
        fail("cannot seek in file");
    m_last = op;
}

std::size_t FileStream::read(void* buffer, std::size_t count)
{
    if (count == 0)
        return 0;
    turnTo(LastOp::Read);
    const std::size_t n = std::fread(buffer, 1, count, m_file);
    m_pos += static_cast<std::int64_t>(n);
    if (n < count && std::ferror(m_file))
        fail("cannot read file");
    return n;
}

void FileStream::write(const void* data, std::size_t count)
{
    if (count == 0)
        return;
    turnTo(LastOp::Write);
    if (std::fwrite(data, 1, count, m_file) != count)
        fail("cannot write file");
    m_pos += static_cast<std::int64_t>(count);
    m_size = std::max(m_size, m_pos);
}

std::int64_t FileStream::seek(std::int64_t offset, SeekOrigin origin)
{
    const std::int64_t target
        = newPosition(m_pos, origin == SeekOrigin::End ? size() : m_size, offset, origin);
    if (target == m_pos)
        return target;
    if (fseeko(m_file, target, SEEK_SET) != 0)
        fail("cannot seek in file");
    m_pos = target;
    m_last = LastOp::None;
    return target;
}

std::int64_t FileStream::size()
{
    return m_size;
}

void FileStream::flush()
{
    if (std::fflush(m_file) != 0)
        fail("cannot write file");
}

// ------------------------------------------------------------------- helpers

std::int64_t copyStream(Stream& from, Stream& to, std::int64_t count)
{
    std::uint8_t buf[65536];
    std::int64_t copied = 0;
    while (count < 0 || copied < count) {
        const std::size_t want = count < 0
            ? sizeof buf
            : static_cast<std::size_t>(std::min<std::int64_t>(sizeof buf, count - copied));
        const std::size_t got = from.read(buf, want);
        if (got == 0) {
            if (count >= 0)
                throw StreamError("read past end of stream while copying", from.position());
            break;
        }
        to.write(buf, got);
        copied += static_cast<std::int64_t>(got);
    }
    return copied;
}

std::string readString(Stream& s, std::size_t count)
{
    // A long text is checked against what the stream holds before its
    // memory is taken, as readBytes does.
    if (count > 4096)
        requireAvailable(s, count);
    std::string text(count, '\0');
    s.take(text.data(), count);
    return text;
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    FileStream f(path, FileStream::Mode::Read);
    std::vector<std::uint8_t> bytes = f.readToEnd();
    // A file may hold more than its size says (the system's own files read
    // 0 bytes long): what follows is read to the end too.
    std::uint8_t block[65536];
    for (std::size_t got; (got = f.read(block, sizeof block)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    return bytes;
}

namespace
{

std::filesystem::path folderOf(const std::filesystem::path& path)
{
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// The file a name stands for: symbolic links are followed to the file they
// name, which need not exist yet. A loop stops after 40 links; opening the
// last name then reports it. A link in a sticky folder that anyone may write
// is followed only when it belongs to the process or to the folder's owner
// (the system's rule for opens): one planted there by another user is
// refused with the error `what` on `name`.
std::filesystem::path followLinks(const std::filesystem::path& name, const char* what)
{
    std::filesystem::path path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {
        };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        struct stat folder {
        };
        constexpr mode_t kShared = S_ISVTX | S_IWOTH;
        if (::stat(folderOf(path).c_str(), &folder) == 0 && (folder.st_mode & kShared) == kShared
            && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid)
            throw FileError(what, name,
                std::string(std::strerror(EACCES))
                    + " (a link that another user made in a shared folder)");
        std::error_code ec;
        const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec)
            break;
        path = link.is_absolute() ? link : folderOf(path) / link;
    }
    return path;
}

void refuseHeld(const std::filesystem::path& file, const std::filesystem::path& named);

// The temporary files of replacements ("<folder>/.omx-XXXXXX") whose writer
// ended without a commit or a clean-up (a killed run): every writer holds a
// lock on its temporary file while it lives, so a file of ours that nobody
// holds and that is older than a minute is left over, and removed.
void removeLeftTemporaries(const std::filesystem::path& folder)
{
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(entries)) {
        const std::string name = e->d_name;
        if (name.size() != 11 || name.rfind(".omx-", 0) != 0)
            continue;
        const std::filesystem::path path = folder / name;
        struct stat st {
        };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || now - st.st_mtime < 60)
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(entries);
}

// The mode a replaced file keeps: its set-ID bits only when the process owns
// it, so that no program of another owner is left running what was written.
mode_t keptMode(const struct stat& st)
{
    mode_t mode = st.st_mode & 07777;
    if (st.st_uid != ::geteuid())
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    return mode;
}

// Refuses what cannot be replaced or appended to: no regular file, a
// read-only file (whoever asks, root included).
void requireWritable(const std::filesystem::path& target, const struct stat& st)
{
    requireRegular("cannot write file", target, st.st_mode);
    if ((st.st_mode & 0222) == 0)
        throw FileError("cannot write file", target, "The file is read-only");
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `bytes` over the whole of the open file `fd`.
bool overwrite(int fd, const std::vector<std::uint8_t>& bytes)
{
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, bytes.data(), bytes.size())
        && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
}

} // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target)
    : m_target(std::move(target))
    , m_file(followLinks(m_target, "cannot write file"))
{
    refuseFileInUse(m_target);
    if (m_file != m_target)
        refuseHeld(m_file, m_target);
    struct stat st {
    };
    const bool exists = ::stat(m_file.c_str(), &st) == 0;
    if (exists) {
        // A pipe, a device or a folder is never opened nor replaced, and a
        // read-only file stays as it is.
        requireWritable(m_target, st);
        if (::access(m_file.c_str(), W_OK) != 0)
            throw FileError("cannot write file", m_target, "The file is read-only");
    }
    // A short name of our own, so that every name the folder accepts can be
    // replaced.
    std::string tmpl = (folderOf(m_file) / ".omx-XXXXXX").string();
    m_fd = ::mkostemp(tmpl.data(), O_CLOEXEC); // mode 0600 until commit
    if (m_fd >= 0) {
        // Held while this writer lives: a file nobody holds is left over.
        ::flock(m_fd, LOCK_EX | LOCK_NB);
        removeLeftTemporaries(folderOf(m_file));
    }
    // A file with more than one name is one file under each of them: a
    // rename would give this name a new file and leave the others with the
    // old content, so it is written in place on commit.
    m_inPlace = m_fd >= 0 && exists && S_ISREG(st.st_mode) && st.st_nlink > 1;
    if (m_fd >= 0 && exists && !m_inPlace) {
        // The new file takes the earlier one's owner and group; where the
        // process cannot give them, the file is written in place and keeps
        // its own.
        struct stat made {
        };
        if (::fstat(m_fd, &made) != 0
            || ((made.st_uid != st.st_uid || made.st_gid != st.st_gid)
                && ::fchown(m_fd, st.st_uid, st.st_gid) != 0))
            m_inPlace = true;
    }
    if (m_fd < 0 && exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // The folder cannot take a new name but the file can be written:
        // the new content waits in the temporary folder and is written
        // into the file itself on commit.
        const int folderErrno = errno;
        tmpl = (std::filesystem::temp_directory_path() / "omx-replace-XXXXXX").string();
        m_fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        m_inPlace = m_fd >= 0;
        if (m_fd < 0)
            errno = folderErrno;
    }
    if (m_fd < 0)
        failWith("cannot create file", m_target, errno);
    m_temp = std::move(tmpl);
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_target(std::move(other.m_target))
    , m_file(std::move(other.m_file))
    , m_temp(std::exchange(other.m_temp, {}))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_written(other.m_written)
    , m_committed(std::exchange(other.m_committed, true))
    , m_inPlace(other.m_inPlace)
{
}

ReplacementFile::~ReplacementFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_temp.c_str());
}

void ReplacementFile::write(std::span<const std::uint8_t> bytes)
{
    assert(m_fd >= 0 && "write after commit");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failWith("cannot write file", m_target, n == 0 ? EIO : errno, m_written);
        done += static_cast<std::size_t>(n);
        m_written += n;
    }
}

void ReplacementFile::commit()
{
    assert(m_fd >= 0 && "a replacement file committed twice");
    if (m_inPlace) {
        commitInPlace();
        return;
    }
    // The target may have become something else since it was checked (a
    // pipe, a read-only file, a file in use).
    struct stat now {
    };
    const bool present = ::lstat(m_file.c_str(), &now) == 0;
    if (present)
        requireWritable(m_target, now);
    refuseHeld(m_file, m_target);
    // fsync works on the file, so it also flushes what writers that opened
    // the temporary file by name have written.
    int err = 0;
    const mode_t mode = present ? keptMode(now) : 0666 & ~currentUmask();
    if (::fchmod(m_fd, mode) != 0 || ::fsync(m_fd) != 0)
        err = errno;
    if (::close(m_fd) != 0 && err == 0)
        err = errno;
    m_fd = -1;
    if (err != 0)
        failWith("cannot write file", m_target, err, m_written);
    if (std::rename(m_temp.c_str(), m_file.c_str()) != 0)
        failWith("cannot write file", m_target, errno, m_written);
    m_committed = true;
    // Make the rename itself durable.
    const int dirFd = ::open(folderOf(m_file).c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void ReplacementFile::commitInPlace()
{
    // The new content (writers by name included) and the earlier one are
    // read first; a write that fails part-way puts the earlier one back.
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> earlier;
    {
        const int fd = std::exchange(m_fd, -1);
        struct stat st {
        };
        bool ok = ::fstat(fd, &st) == 0;
        if (ok) {
            content.resize(static_cast<std::size_t>(st.st_size));
            ok = ::pread(fd, content.data(), content.size(), 0)
                == static_cast<ssize_t>(content.size());
        }
        const int err = errno;
        ::close(fd);
        if (!ok)
            failWith("cannot write file", m_target, err, m_written);
    }
    earlier = readFile(m_file);
    // What was read is what is written: no link is followed any more, and a
    // file that became something else meanwhile is refused.
    const int fd
        = ::open(m_file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        failWith("cannot write file", m_target, errno, m_written);
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) {
        ::close(fd);
        throw FileError("cannot write file", m_target,
            S_ISREG(st.st_mode) ? "The file is read-only" : fileKindReason(kindOf(st.st_mode)),
            m_written);
    }
    if (!overwrite(fd, content)) {
        const int err = errno;
        overwrite(fd, earlier);
        ::close(fd);
        failWith("cannot write file", m_target, err, m_written);
    }
    // The owner stays; set-ID bits do not outlive a write by someone else.
    if (keptMode(st) != (st.st_mode & 07777))
        ::fchmod(fd, keptMode(st));
    ::close(fd);
    ::unlink(m_temp.c_str());
    m_committed = true;
}

// ---------------------------------------------------------------- files in use

namespace
{

struct HeldFile {
    std::uint64_t id;
    int fd; // an O_PATH descriptor: the file stays in the process's open files
    dev_t device;
    ino_t inode;
    std::filesystem::path path;
    std::string role;
    bool companions;
    dev_t folderDevice;
    ino_t folderInode;
};

constexpr const char* kCompanionSuffixes[] = { "-journal", "-wal", "-shm" };

std::mutex& heldMutex()
{
    static std::mutex m;
    return m;
}

std::vector<HeldFile>& heldFiles()
{
    static std::vector<HeldFile> files;
    return files;
}

} // namespace

FileInUse::FileInUse(const std::filesystem::path& path, std::string role, bool companions)
{
    struct stat st {
    };
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        absolute = path;
    struct stat folder {
    };
    if (::stat(folderOf(absolute).c_str(), &folder) != 0)
        folder = {};
    static std::uint64_t lastId = 0;
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    const std::lock_guard<std::mutex> lock(heldMutex());
    m_id = ++lastId;
    heldFiles().push_back({ m_id, fd, st.st_dev, st.st_ino, std::move(absolute), std::move(role),
        companions, folder.st_dev, folder.st_ino });
}

FileInUse::~FileInUse()
{
    if (m_id == 0)
        return;
    const std::lock_guard<std::mutex> lock(heldMutex());
    std::erase_if(heldFiles(), [this](const HeldFile& f) {
        if (f.id != m_id)
            return false;
        if (f.fd >= 0)
            ::close(f.fd);
        return true;
    });
}

FileInUse::FileInUse(FileInUse&& other) noexcept
    : m_id(std::exchange(other.m_id, 0))
{
}

FileInUse& FileInUse::operator=(FileInUse&& other) noexcept
{
    if (this != &other) {
        FileInUse gone(std::move(*this));
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

namespace
{

// As refuseFileInUse for `file`; the error names `named` (the path as the
// caller gave it, before its links were followed).
// Whether the descriptor named `fd` in /proc/self/fd was opened O_PATH.
bool heldOpen(const char* fd)
{
    std::ifstream info(std::string("/proc/self/fdinfo/") + fd);
    for (std::string line; std::getline(info, line);)
        if (line.rfind("flags:", 0) == 0)
            return (std::stoul(line.substr(6), nullptr, 8) & O_PATH) != 0;
    return false;
}

void refuseHeld(const std::filesystem::path& file, const std::filesystem::path& named)
{
    const std::filesystem::path& target = file;
    struct stat st {
    };
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A companion that does not exist yet is known by its folder and name.
    struct stat folder {
    };
    const bool hasFolder = ::stat(folderOf(target).c_str(), &folder) == 0;
    const std::string name = target.filename().string();
    const std::lock_guard<std::mutex> lock(heldMutex());
    for (const HeldFile& f : heldFiles()) {
        if (exists && st.st_dev == f.device && st.st_ino == f.inode)
            throw FileError(
                "cannot write file", named, "The file is " + f.role + " '" + f.path.string() + "'");
        if (!f.companions)
            continue;
        for (const char* suffix : kCompanionSuffixes) {
            const std::string companion = f.path.string() + suffix;
            struct stat c {
            };
            const bool same = exists
                ? ::stat(companion.c_str(), &c) == 0 && c.st_dev == st.st_dev
                    && c.st_ino == st.st_ino
                : hasFolder && folder.st_dev == f.folderDevice && folder.st_ino == f.folderInode
                    && name == f.path.filename().string() + suffix;
            if (same)
                throw FileError("cannot write file", named,
                    "The file belongs to " + f.role + " '" + f.path.string() + "'");
        }
    }
    // A file held by another copy of this list (a plug-in library linked
    // apart from its host): each FileInUse keeps its file open as an
    // O_PATH descriptor, which the process's open files show. A file open
    // only to be read is no file in use: its reader keeps the content it
    // opened.
    if (!exists)
        return;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return;
    std::string inUse;
    while (const dirent* e = ::readdir(fds)) {
        const int fd = std::atoi(e->d_name);
        struct stat open {
        };
        if (e->d_name[0] < '0' || e->d_name[0] > '9' || fd == ::dirfd(fds)
            || ::fstat(fd, &open) != 0 || !S_ISREG(open.st_mode) || open.st_dev != st.st_dev
            || open.st_ino != st.st_ino || !heldOpen(e->d_name))
            continue;
        std::error_code ec;
        inUse = std::filesystem::read_symlink("/proc/self/fd/" + std::string(e->d_name), ec);
        if (inUse.empty())
            inUse = target.string();
        break;
    }
    ::closedir(fds);
    if (!inUse.empty())
        throw FileError(
            "cannot write file", named, "The file is in use by this program '" + inUse + "'");
}

} // namespace

void refuseFileInUse(const std::filesystem::path& target)
{
    refuseHeld(target, target);
}

// ----------------------------------------------------------------- AppendFile

AppendFile::AppendFile(std::filesystem::path target)
    : m_target(std::move(target))
{
    const std::filesystem::path file = followLinks(m_target, "cannot write file");
    refuseFileInUse(m_target);
    if (file != m_target)
        refuseHeld(file, m_target);
    struct stat st {
    };
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists)
        requireWritable(m_target, st);
    // The links were followed above: the last name is opened as it is, and
    // cannot block (a pipe put in its place meanwhile is refused below).
    // Read too where the file may be read, for its last byte.
    constexpr int kHow = O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    m_fd = ::open(file.c_str(), O_RDWR | kHow, 0666);
    if (m_fd < 0 && errno == EACCES)
        m_fd = ::open(file.c_str(), O_WRONLY | kHow, 0666);
    if (m_fd < 0)
        failWith("cannot write file", m_target, errno);
    struct stat opened {
    };
    if (::fstat(m_fd, &opened) != 0 || !S_ISREG(opened.st_mode)
        || (exists && (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino))) {
        ::close(std::exchange(m_fd, -1));
        throw FileError("cannot write file", m_target,
            S_ISREG(opened.st_mode) ? "The file changed while it was opened"
                                    : fileKindReason(kindOf(opened.st_mode)));
    }
    const int flags = ::fcntl(m_fd, F_GETFL);
    int err = 0;
    if (flags == -1 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
        err = errno;
    // Appends of other runs wait here until the one before is complete.
    while (err == 0 && ::flock(m_fd, LOCK_EX) != 0)
        if (errno != EINTR)
            err = errno;
    if (err == 0 && ::fstat(m_fd, &opened) != 0)
        err = errno;
    if (err != 0) {
        ::close(std::exchange(m_fd, -1));
        failWith("cannot write file", m_target, err);
    }
    m_earlier = static_cast<std::int64_t>(opened.st_size);
    unsigned char last = 0;
    if (m_earlier > 0 && ::pread(m_fd, &last, 1, m_earlier - 1) == 1)
        m_lastByte = last;
}

AppendFile::~AppendFile()
{
    if (m_fd >= 0)
        undo();
}

void AppendFile::undo()
{
    if (::ftruncate(m_fd, static_cast<off_t>(m_earlier)) == 0)
        ::fsync(m_fd);
    ::close(std::exchange(m_fd, -1));
}

void AppendFile::write(std::span<const std::uint8_t> bytes)
{
    assert(m_fd >= 0 && "write after commit");
    if (!writeAll(m_fd, bytes.data(), bytes.size())) {
        const int err = errno;
        undo();
        failWith("cannot write file", m_target, err, m_written);
    }
    m_written += static_cast<std::int64_t>(bytes.size());
}

void AppendFile::commit()
{
    assert(m_fd >= 0 && "an append committed twice");
    if (::fsync(m_fd) != 0) {
        const int err = errno;
        undo();
        failWith("cannot write file", m_target, err, m_written);
    }
    // As for a replaced file: set-ID bits do not outlive a write by someone
    // else than the owner.
    struct stat st {
    };
    if (::fstat(m_fd, &st) == 0 && keptMode(st) != (st.st_mode & 07777))
        ::fchmod(m_fd, keptMode(st));
    ::close(std::exchange(m_fd, -1));
}

void writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    ReplacementFile file(path);
    file.write(bytes);
    file.commit();
}

void writeFileAtomic(const std::filesystem::path& path, std::string_view text)
{
    writeFileAtomic(path,
        std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace omx
