#include "base/byte_stream.h"
#include "base/open_descriptors.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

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

// The folder a path names its last entry in.
std::filesystem::path folderOf(const std::filesystem::path& path)
{
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

constexpr mode_t kSharedFolder = S_ISVTX | S_IWOTH;

// Whether `folder` is a sticky folder anyone may write (the temporary
// folder), where each user keeps to the names they made.
bool sharedFolder(const struct stat& folder)
{
    return S_ISDIR(folder.st_mode) && (folder.st_mode & kSharedFolder) == kSharedFolder;
}

// The file a name stands for, every symbolic link on the way followed, as
// the system walks a path: a link that names a folder as much as the last
// name. What is left after a missing entry is kept as it is written; a loop
// stops after 40 links and opening the name then reports it. A link in a
// sticky folder that anyone may write is followed only when it belongs to
// the process or to the folder's owner (the system's rule for opens), at
// every step of the path: one planted there by another user is refused with
// the error `what` on `name`.
std::filesystem::path followLinks(const std::filesystem::path& name, const char* what)
{
    std::error_code ec;
    std::filesystem::path done
        = name.is_absolute() ? std::filesystem::path("/") : std::filesystem::current_path(ec);
    if (ec)
        return name;
    std::vector<std::string> rest; // the names still to walk, last first
    const auto push = [&rest](const std::filesystem::path& p) {
        std::vector<std::string> parts;
        for (const auto& part : p.relative_path())
            parts.push_back(part.string());
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    push(name);
    int hops = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.back());
        rest.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            done = done.parent_path();
            continue;
        }
        const std::filesystem::path next = done / part;
        struct stat st {
        };
        if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || ++hops > 40) {
            done = next;
            if (::lstat(next.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) {
                // Missing, or a loop: the rest as it stands.
                while (!rest.empty()) {
                    done /= rest.back();
                    rest.pop_back();
                }
            }
            continue;
        }
        struct stat folder {
        };
        if (::stat(done.c_str(), &folder) == 0 && sharedFolder(folder) && st.st_uid != ::geteuid()
            && st.st_uid != folder.st_uid)
            throw FileError(what, name,
                std::string(std::strerror(EACCES))
                    + " (a link that another user made in a shared folder: '" + next.string()
                    + "')");
        const std::filesystem::path link = std::filesystem::read_symlink(next, ec);
        if (ec) {
            done = next;
            continue;
        }
        if (link.is_absolute())
            done = "/";
        push(link);
    }
    return done;
}

// Refuses to write into a file that another user made in a sticky folder
// anyone may write, unless the folder is theirs (the system's rule for
// regular files there): the file is theirs to fill, whoever runs this.
void refuseOthersFileInSharedFolder(
    const std::filesystem::path& file, const struct stat& st, const std::filesystem::path& named)
{
    struct stat folder {
    };
    if (::stat(folderOf(file).c_str(), &folder) == 0 && sharedFolder(folder)
        && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid)
        throw FileError("cannot write file", named,
            std::string(std::strerror(EACCES))
                + " (a file that another user made in a shared folder)");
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

std::filesystem::path resolveLinks(const std::filesystem::path& path)
{
    return followLinks(path, "cannot open file");
}

void checkFileToRead(const std::filesystem::path& path)
{
    followLinks(path, "cannot open file");
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        failWith("cannot open file", path, errno);
    requireRegular("cannot open file", path, st.st_mode);
}

int openFileToRead(const std::filesystem::path& path)
{
    followLinks(path, "cannot open file");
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

// Writes the whole of the open file `from` over the whole of `to`, in
// blocks, and makes it durable.
bool copyFile(int from, int to)
{
    if (::lseek(to, 0, SEEK_SET) != 0)
        return false;
    std::vector<std::uint8_t> block(1 << 16);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!writeAll(to, block.data(), static_cast<std::size_t>(n)))
            return false;
        at += n;
    }
    return ::ftruncate(to, at) == 0 && ::fsync(to) == 0;
}

// A new file of a short unpredictable name (".omx-" and six letters or
// digits) made exclusively in the folder `dirFd` with `mode` (which the
// umask or the folder's default ACL then narrow, as for any new file);
// answers its descriptor, or -1 with errno set.
int makeTemporary(int dirFd, mode_t mode, std::string& name)
{
    static constexpr char kLetters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        name = ".omx-";
        for (const unsigned char r : random)
            name += kLetters[r % (sizeof kLetters - 1)];
        const int fd = ::openat(dirFd, name.c_str(),
            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// A private file with no name in the temporary folder, gone when closed;
// -1 with errno set when none can be made.
int unnamedTemporary()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    std::string name = (folder / "omx-earlier-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

// Gives the open file `to` every extended attribute of `from` (its access
// control list among them, "system.posix_acl_access"); answers whether each
// could be given.
bool copyAttributes(const std::filesystem::path& from, int to)
{
    ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::llistxattr(from.c_str(), names.data(), names.size());
    if (size < 0)
        return false;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size;
         name += std::strlen(name) + 1) {
        // File capabilities do not outlive a write, as the system drops
        // them from a file written in place (as it does set-ID bits).
        if (std::strcmp(name, "security.capability") == 0)
            continue;
        ssize_t length = ::lgetxattr(from.c_str(), name, nullptr, 0);
        if (length < 0)
            return false;
        value.resize(static_cast<std::size_t>(length));
        length = ::lgetxattr(from.c_str(), name, value.data(), value.size());
        if (length < 0
            || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0)
            return false;
    }
    return true;
}

// How long an append waits for another run's append to the same file.
std::atomic<std::int64_t> g_lockWaitMs { 30000 };

// Refuses a file that another run of the program holds: an open database
// (held under a shared lock) or a file being appended to (an exclusive
// one). The test opens the file a moment to read its lock; it is made only
// on a file no one here holds (refuseHeld first), whose locks a close here
// cannot drop.
void refuseHeldByOtherRuns(const std::filesystem::path& file, const std::filesystem::path& named)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {
    };
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool held = regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    const bool shared = held && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    if (held)
        throw FileError("cannot write file", named,
            shared ? "The file is in use by another program (a database open there)"
                   : "The file is being written by another program");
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
        refuseOthersFileInSharedFolder(m_file, st, m_target);
        refuseHeldByOtherRuns(m_file, m_target);
    }
    m_exists = exists;
    // A short name of our own, so that every name the folder accepts can be
    // replaced. A new file is made as any new file is (0666 less the umask,
    // or what the folder's default ACL gives), and keeps that; the
    // replacement of an existing one is private (0600) until commit gives
    // it the earlier file's permissions.
    const int dirFd = ::open(folderOf(m_file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_fd = dirFd >= 0 ? makeTemporary(dirFd, exists ? 0600 : 0666, m_tempName) : -1;
    if (m_fd >= 0) {
        m_dirFd = dirFd;
        m_temp = folderOf(m_file) / m_tempName;
        // Held while this writer lives: a file nobody holds is left over.
        ::flock(m_fd, LOCK_EX | LOCK_NB);
        removeLeftTemporaries(folderOf(m_file));
    } else if (dirFd >= 0) {
        const int err = errno;
        ::close(dirFd);
        errno = err;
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
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        const int tempDirFd = ::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_fd = tempDirFd >= 0 ? makeTemporary(tempDirFd, 0600, m_tempName) : -1;
        m_inPlace = m_fd >= 0;
        if (m_fd >= 0) {
            m_dirFd = tempDirFd;
            m_temp = temporary / m_tempName;
        } else {
            if (tempDirFd >= 0)
                ::close(tempDirFd);
            errno = folderErrno;
        }
    }
    if (m_fd < 0)
        failWith("cannot create file", m_target, errno);
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_target(std::move(other.m_target))
    , m_file(std::move(other.m_file))
    , m_temp(std::exchange(other.m_temp, {}))
    , m_tempName(std::exchange(other.m_tempName, {}))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_dirFd(std::exchange(other.m_dirFd, -1))
    , m_written(other.m_written)
    , m_committed(std::exchange(other.m_committed, true))
    , m_inPlace(other.m_inPlace)
    , m_exists(other.m_exists)
{
}

ReplacementFile::~ReplacementFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Removed from the folder it was made in, even when that folder was
    // renamed or moved meanwhile.
    if (!m_committed && m_dirFd >= 0 && !m_tempName.empty())
        ::unlinkat(m_dirFd, m_tempName.c_str(), 0);
    if (m_dirFd >= 0)
        ::close(m_dirFd);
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
    // pipe, a read-only file, a file in use here or in another run).
    struct stat now {
    };
    const bool present = ::lstat(m_file.c_str(), &now) == 0;
    if (present) {
        requireWritable(m_target, now);
        refuseOthersFileInSharedFolder(m_file, now, m_target);
        refuseHeldByOtherRuns(m_file, m_target);
    }
    refuseHeld(m_file, m_target);
    // The earlier file's permissions, ACL and extended attributes go to the
    // new one; where one of them cannot be given, the file is written in
    // place and keeps its own. A new file keeps what it was made with.
    if (present && !copyAttributes(m_file, m_fd)) {
        commitInPlace();
        return;
    }
    // fsync works on the file, so it also flushes what writers that opened
    // the temporary file by name have written.
    int err = 0;
    if (present && !m_exists) {
        // Made meanwhile by someone else: it keeps its permissions.
        if (::fchmod(m_fd, keptMode(now)) != 0)
            err = errno;
    } else if (present) {
        const mode_t mode = keptMode(now);
        struct stat made {
        };
        if (::fstat(m_fd, &made) != 0
            || ((made.st_mode & 07777) != mode && ::fchmod(m_fd, mode) != 0))
            err = errno;
    } else if (m_exists && ::fchmod(m_fd, 0666 & ~currentUmask()) != 0) {
        // Gone meanwhile: the replacement is a new file.
        err = errno;
    }
    if (err == 0 && ::fsync(m_fd) != 0)
        err = errno;
    if (::close(m_fd) != 0 && err == 0)
        err = errno;
    m_fd = -1;
    if (err != 0)
        failWith("cannot write file", m_target, err, m_written);
    if (::renameat(m_dirFd, m_tempName.c_str(), AT_FDCWD, m_file.c_str()) != 0)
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
    // What was read is what is written: no link is followed any more, and a
    // file that became something else meanwhile is refused.
    const int content = std::exchange(m_fd, -1);
    const int fd = ::open(m_file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        ::close(content);
        failWith("cannot write file", m_target, err, m_written);
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) {
        ::close(fd);
        ::close(content);
        throw FileError("cannot write file", m_target,
            S_ISREG(st.st_mode) ? "The file is read-only" : fileKindReason(kindOf(st.st_mode)),
            m_written);
    }
    // The earlier content is kept aside on disk (an unnamed file in the
    // temporary folder), never in memory, so that a write that fails
    // part-way can put it back whatever the file's size.
    const int earlier = unnamedTemporary();
    const auto fail = [&](int err) {
        ::close(fd);
        ::close(content);
        if (earlier >= 0)
            ::close(earlier);
        failWith("cannot write file", m_target, err, m_written);
    };
    if (earlier < 0 || !copyFile(fd, earlier))
        fail(errno);
    if (!copyFile(content, fd)) {
        const int err = errno;
        copyFile(earlier, fd);
        fail(err);
    }
    ::close(earlier);
    ::close(content);
    // The owner stays; set-ID bits do not outlive a write by someone else.
    if (keptMode(st) != (st.st_mode & 07777))
        ::fchmod(fd, keptMode(st));
    ::close(fd);
    if (m_dirFd >= 0)
        ::unlinkat(m_dirFd, m_tempName.c_str(), 0);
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

// Takes a shared lock on every descriptor this process has open on the
// file `st` (the engine's own, opened to read and write it), which writers
// in other runs test (refuseHeldByOtherRuns). No descriptor is opened for
// it: closing one of our own would drop the engine's record locks. The lock
// goes with the engine's descriptor when it closes the file.
void lockOpenDescriptors(const struct stat& st)
{
    for (const OpenDescriptor& d : openDescriptors())
        if (S_ISREG(d.st.st_mode) && d.st.st_dev == st.st_dev && d.st.st_ino == st.st_ino
            && (d.flags & O_PATH) == 0)
            ::flock(d.fd, LOCK_SH | LOCK_NB);
}

} // namespace

FileInUse::FileInUse(
    const std::filesystem::path& path, std::string role, bool companions, bool lockAgainstOtherRuns)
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
    if (lockAgainstOtherRuns)
        lockOpenDescriptors(st);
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
    std::string inUse;
    for (const OpenDescriptor& d : openDescriptors()) {
        if (!S_ISREG(d.st.st_mode) || d.st.st_dev != st.st_dev || d.st.st_ino != st.st_ino
            || (d.flags & O_PATH) == 0)
            continue;
        inUse = descriptorPath(d.fd).string();
        if (inUse.empty())
            inUse = target.string();
        break;
    }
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
    if (exists) {
        requireWritable(m_target, st);
        refuseOthersFileInSharedFolder(file, st, m_target);
    }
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
    if (err == 0)
        err = lockToAppend();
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

int AppendFile::lockToAppend()
{
    // Appends of other runs are waited for, for a bounded time: a run that
    // holds the file longer (or a reader that locked it) makes this one
    // fail, naming the file, rather than stop it. A database open in
    // another run (a shared lock) is refused at once.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_lockWaitMs.load());
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno;
        if (::flock(m_fd, LOCK_SH | LOCK_NB) == 0) {
            // Shared holders only, unless the one before has just let go.
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return 0;
            ::flock(m_fd, LOCK_UN);
            ::close(std::exchange(m_fd, -1));
            throw FileError("cannot write file", m_target,
                "The file is in use by another program (a database open there)");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(std::exchange(m_fd, -1));
            throw FileError("cannot write file", m_target,
                "The file is locked by another program (waited "
                    + std::to_string((g_lockWaitMs.load() + 999) / 1000) + " s)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void setFileLockWait(std::chrono::milliseconds wait)
{
    g_lockWaitMs.store(wait.count());
}

std::chrono::milliseconds fileLockWait()
{
    return std::chrono::milliseconds(g_lockWaitMs.load());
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
