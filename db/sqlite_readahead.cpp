#include "db/sqlite_readahead_p.h"

#include "base/byte_stream.h"
#include "db/database_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace omx::db::detail
{

namespace
{

// The name holds the registration's address, so that it is this load's own:
// SQLite may outlive the library (a host that links it too), and a library
// loaded again registers a VFS of its own beside whatever SQLite still holds.
char g_vfsName[48];

std::atomic<std::uint64_t> g_chunkReads { 0 };
std::atomic<std::uint64_t> g_bufferedReads { 0 };

sqlite3_vfs* g_base = nullptr; // the default VFS we forward to
sqlite3_vfs g_vfs {};
bool g_registered = false;

// Our file object: SQLite allocates `szOsFile` bytes, this header followed by
// the default VFS's own file object.
struct ReadAheadFile {
    sqlite3_file base; // must stay first: SQLite sees this
    bool enabled; // main database files only
    char* buffer; // kReadAheadChunkBytes, allocated at the first chunk read
    sqlite3_int64 bufferStart;
    sqlite3_int64 bufferLength; // 0: nothing buffered
    sqlite3_int64 lastEnd; // where the previous read ended; -1: unknown
    sqlite3_int64 runBytes; // bytes read back to back up to lastEnd
    sqlite3_int64 fileEnd; // the size learnt from a short chunk; -1: unknown
    FileInUse* held; // a database file: held in use while it is open

    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    const sqlite3_io_methods* innerMethods() { return inner()->pMethods; }

    void drop()
    {
        bufferLength = 0;
        lastEnd = -1;
        runBytes = 0;
        fileEnd = -1;
    }
};
static_assert(sizeof(ReadAheadFile) % 8 == 0,
    "the default VFS's file object follows the header and needs its alignment");

ReadAheadFile* self(sqlite3_file* f)
{
    return reinterpret_cast<ReadAheadFile*>(f);
}

// Reads the chunk that begins at `offset` into the buffer; answers whether
// it holds at least `amount` bytes from there. The chunk is as long as the
// run of back-to-back reads so far, up to the buffer's size: a statement
// that reads a few pages and ends (dropping the buffer with its lock) has
// read ahead at most as much again, a long scan soon reads whole buffers. A
// chunk that runs past the end of the file is read once more, cut at the end.
bool fillChunk(ReadAheadFile* f, sqlite3_int64 offset, int amount)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3_int64 length = std::min<sqlite3_int64>(
            kReadAheadChunkBytes, std::max<sqlite3_int64>(f->runBytes, amount));
        if (f->fileEnd >= 0)
            length = std::min(length, f->fileEnd - offset);
        if (length < amount)
            return false;
        if (!f->buffer) {
            f->buffer = static_cast<char*>(std::malloc(kReadAheadChunkBytes));
            if (!f->buffer)
                return false;
        }
        const int rc = f->innerMethods()->xRead(f->inner(), f->buffer, int(length), offset);
        if (rc == SQLITE_OK) {
            f->bufferStart = offset;
            f->bufferLength = length;
            g_chunkReads.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        f->bufferLength = 0;
        if (rc != SQLITE_IOERR_SHORT_READ || f->fileEnd >= 0)
            return false;
        sqlite3_int64 size = 0;
        if (f->innerMethods()->xFileSize(f->inner(), &size) != SQLITE_OK)
            return false;
        f->fileEnd = size;
    }
    return false;
}

int raRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    ReadAheadFile* f = self(file);
    if (!f->enabled)
        return f->innerMethods()->xRead(f->inner(), out, amount, offset);
    const bool sequential = offset == f->lastEnd;
    f->runBytes = sequential ? f->runBytes + amount : amount;
    f->lastEnd = offset + amount;
    const auto inBuffer = [&] {
        return f->bufferLength > 0 && offset >= f->bufferStart
            && offset + amount <= f->bufferStart + f->bufferLength;
    };
    if (inBuffer()
        || (sequential && amount < kReadAheadChunkBytes && fillChunk(f, offset, amount))) {
        std::memcpy(out, f->buffer + (offset - f->bufferStart), std::size_t(amount));
        g_bufferedReads.fetch_add(1, std::memory_order_relaxed);
        return SQLITE_OK;
    }
    return f->innerMethods()->xRead(f->inner(), out, amount, offset);
}

int raClose(sqlite3_file* file)
{
    ReadAheadFile* f = self(file);
    std::free(f->buffer);
    f->buffer = nullptr;
    f->bufferLength = 0;
    const int rc = f->innerMethods()->xClose(f->inner());
    delete std::exchange(f->held, nullptr);
    return rc;
}

int raWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    ReadAheadFile* f = self(file);
    f->drop();
    return f->innerMethods()->xWrite(f->inner(), data, amount, offset);
}

int raTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    ReadAheadFile* f = self(file);
    f->drop();
    return f->innerMethods()->xTruncate(f->inner(), size);
}

int raSync(sqlite3_file* file, int flags)
{
    ReadAheadFile* f = self(file);
    return f->innerMethods()->xSync(f->inner(), flags);
}

int raFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    ReadAheadFile* f = self(file);
    return f->innerMethods()->xFileSize(f->inner(), size);
}

int raLock(sqlite3_file* file, int level)
{
    ReadAheadFile* f = self(file);
    f->drop();
    return f->innerMethods()->xLock(f->inner(), level);
}

int raUnlock(sqlite3_file* file, int level)
{
    ReadAheadFile* f = self(file);
    f->drop();
    return f->innerMethods()->xUnlock(f->inner(), level);
}

int raCheckReservedLock(sqlite3_file* file, int* out)
{
    ReadAheadFile* f = self(file);
    return f->innerMethods()->xCheckReservedLock(f->inner(), out);
}

int raFileControl(sqlite3_file* file, int op, void* arg)
{
    ReadAheadFile* f = self(file);
    if (op == SQLITE_FCNTL_MMAP_SIZE) {
        // Memory-mapped reads stay off: the limit is 0 whatever was asked.
        *static_cast<sqlite3_int64*>(arg) = 0;
        return SQLITE_OK;
    }
    f->drop();
    return f->innerMethods()->xFileControl(f->inner(), op, arg);
}

int raSectorSize(sqlite3_file* file)
{
    ReadAheadFile* f = self(file);
    return f->innerMethods()->xSectorSize(f->inner());
}

int raDeviceCharacteristics(sqlite3_file* file)
{
    ReadAheadFile* f = self(file);
    return f->innerMethods()->xDeviceCharacteristics(f->inner());
}

int raShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    ReadAheadFile* f = self(file);
    return f->innerMethods()->xShmMap(f->inner(), region, size, extend, out);
}

int raShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    ReadAheadFile* f = self(file);
    f->drop();
    return f->innerMethods()->xShmLock(f->inner(), offset, n, flags);
}

void raShmBarrier(sqlite3_file* file)
{
    ReadAheadFile* f = self(file);
    f->innerMethods()->xShmBarrier(f->inner());
}

int raShmUnmap(sqlite3_file* file, int deleteFlag)
{
    ReadAheadFile* f = self(file);
    return f->innerMethods()->xShmUnmap(f->inner(), deleteFlag);
}

// Version 1 for a default VFS without shared memory, else version 2: never
// version 3, whose xFetch would map the file into memory.
constexpr sqlite3_io_methods kMethodsV1 = { 1, raClose, raRead, raWrite, raTruncate, raSync,
    raFileSize, raLock, raUnlock, raCheckReservedLock, raFileControl, raSectorSize,
    raDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
constexpr sqlite3_io_methods kMethodsV2 = { 2, raClose, raRead, raWrite, raTruncate, raSync,
    raFileSize, raLock, raUnlock, raCheckReservedLock, raFileControl, raSectorSize,
    raDeviceCharacteristics, raShmMap, raShmLock, raShmBarrier, raShmUnmap, nullptr, nullptr };

// True when `name` exists and is no regular file: the default VFS would
// open it blocking (or read it without end).
bool irregular(const char* name)
{
    if (!name)
        return false;
    const FileKind kind = fileKind(name);
    return kind != FileKind::Missing && kind != FileKind::Regular;
}

bool irregularCompanion(const char* name)
{
    for (const char* suffix : kSqliteCompanionSuffixes)
        if (irregular((std::string(name) + suffix).c_str()))
            return true;
    return false;
}

thread_local std::string t_refusal;

int refuse(std::string why)
{
    t_refusal = std::move(why);
    return SQLITE_CANTOPEN;
}

// A database file the engine may read but must not write: no one may write
// it (no write bit, root included) or this process may not, or another user
// made it in a sticky folder anyone may write (the system's rule for files
// there), whatever the statement that opens it (ATTACH as much as the
// connection's own open).
bool mustStayReadOnly(const char* name)
{
    struct stat st {
    };
    if (::stat(name, &st) != 0)
        return false;
    if ((st.st_mode & 0222) == 0 || ::access(name, W_OK) != 0)
        return true;
    struct stat folder {
    };
    const std::string path(name);
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
        : slash == 0                                   ? "/"
                                                       : path.substr(0, slash);
    return ::stat(dir.c_str(), &folder) == 0
        && (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && st.st_uid != ::geteuid()
        && st.st_uid != folder.st_uid;
}

// A journal or write-ahead file of a database in use, opened as a database
// of its own (ATTACH, VACUUM INTO): the engine would write into what keeps
// the other database whole.
bool companionOfFileInUse(const char* name)
{
    const std::string path(name);
    for (const char* suffix : kSqliteCompanionSuffixes) {
        const std::size_t n = std::strlen(suffix);
        if (path.size() <= n || path.compare(path.size() - n, n, suffix) != 0)
            continue;
        try {
            refuseFileInUse(path.substr(0, path.size() - n));
        } catch (const FileError& e) {
            std::string reason = e.reason();
            const std::string is = "The file is ";
            if (reason.rfind(is, 0) == 0)
                reason = "The file belongs to " + reason.substr(is.size());
            t_refusal = "cannot write file '" + path + "': " + reason;
            return true;
        }
    }
    return false;
}

int raOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    ReadAheadFile* f = self(file);
    f->base.pMethods = nullptr;
    f->inner()->pMethods = nullptr;
    f->held = nullptr;
    if (irregular(name) || ((flags & SQLITE_OPEN_MAIN_DB) && irregularCompanion(name)))
        return refuse(std::string("cannot open file '") + (name ? name : "")
            + "': " + fileKindReason(FileKind::Other));
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        if (companionOfFileInUse(name))
            return SQLITE_CANTOPEN;
        if ((flags & SQLITE_OPEN_READWRITE) && mustStayReadOnly(name))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    const int rc = g_base->xOpen(g_base, name, f->inner(), flags, outFlags);
    // Every database file the engine opens is in use while it is open,
    // under the name the engine uses (its links followed) with the
    // journals beside it, and held against writers of other runs.
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_DB))
        f->held = new FileInUse(name, "the open database", true, true);
    // The default VFS may leave its methods set on failure: then SQLite
    // still closes the file, through ours.
    if (!f->innerMethods())
        return rc;
    f->enabled = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->buffer = nullptr;
    f->bufferStart = 0;
    f->drop();
    f->base.pMethods = f->innerMethods()->iVersion >= 2 ? &kMethodsV2 : &kMethodsV1;
    return rc;
}

// Everything but opening files is the default VFS's own.
int raDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return g_base->xDelete(g_base, name, syncDir);
}
int raAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_base->xAccess(g_base, name, flags, out);
}
int raFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    // The default VFS follows the name's links: one that another user
    // planted in a shared folder is refused first, for every file the engine
    // is asked to open (ATTACH, VACUUM INTO included).
    try {
        resolveLinks(name);
    } catch (const FileError& e) {
        return refuse(e.what());
    }
    return g_base->xFullPathname(g_base, name, size, out);
}
void* raDlOpen(sqlite3_vfs*, const char* name)
{
    return g_base->xDlOpen(g_base, name);
}
void raDlError(sqlite3_vfs*, int size, char* out)
{
    g_base->xDlError(g_base, size, out);
}
void (*raDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_base->xDlSym(g_base, handle, symbol);
}
void raDlClose(sqlite3_vfs*, void* handle)
{
    g_base->xDlClose(g_base, handle);
}
int raRandomness(sqlite3_vfs*, int size, char* out)
{
    return g_base->xRandomness(g_base, size, out);
}
int raSleep(sqlite3_vfs*, int microseconds)
{
    return g_base->xSleep(g_base, microseconds);
}
int raCurrentTime(sqlite3_vfs*, double* out)
{
    return g_base->xCurrentTime(g_base, out);
}
int raGetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, size, out) : 0;
}
int raCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_base->xCurrentTimeInt64(g_base, out);
}
int raSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return g_base->xSetSystemCall(g_base, name, call);
}
sqlite3_syscall_ptr raGetSystemCall(sqlite3_vfs*, const char* name)
{
    return g_base->xGetSystemCall(g_base, name);
}
const char* raNextSystemCall(sqlite3_vfs*, const char* name)
{
    return g_base->xNextSystemCall(g_base, name);
}

void registerVfs()
{
    sqlite3_initialize();
    g_base = sqlite3_vfs_find(nullptr);
    if (!g_base)
        std::abort(); // SQLite without an operating-system layer cannot open files at all
    g_vfs.iVersion = std::min(g_base->iVersion, 3);
    g_vfs.szOsFile = int(sizeof(ReadAheadFile)) + g_base->szOsFile;
    g_vfs.mxPathname = g_base->mxPathname;
    std::snprintf(g_vfsName, sizeof g_vfsName, "omx-readahead-%p", static_cast<void*>(&g_vfs));
    g_vfs.zName = g_vfsName;
    g_vfs.xOpen = raOpen;
    g_vfs.xDelete = raDelete;
    g_vfs.xAccess = raAccess;
    g_vfs.xFullPathname = raFullPathname;
    g_vfs.xDlOpen = raDlOpen;
    g_vfs.xDlError = raDlError;
    g_vfs.xDlSym = raDlSym;
    g_vfs.xDlClose = raDlClose;
    g_vfs.xRandomness = raRandomness;
    g_vfs.xSleep = raSleep;
    g_vfs.xCurrentTime = raCurrentTime;
    g_vfs.xGetLastError = raGetLastError;
    if (g_vfs.iVersion >= 2)
        g_vfs.xCurrentTimeInt64 = raCurrentTimeInt64;
    if (g_vfs.iVersion >= 3) {
        g_vfs.xSetSystemCall = raSetSystemCall;
        g_vfs.xGetSystemCall = raGetSystemCall;
        g_vfs.xNextSystemCall = raNextSystemCall;
    }
    sqlite3_vfs_register(&g_vfs, 0);
    g_registered = true;
}

// Takes the VFS out of SQLite's list when this library is unloaded or the
// process ends: SQLite may outlive the code and data it would point to.
struct Unregister {
    ~Unregister()
    {
        if (g_registered)
            sqlite3_vfs_unregister(&g_vfs);
    }
} g_unregister;

} // namespace

const char* readAheadVfsName()
{
    static std::once_flag once;
    std::call_once(once, registerVfs);
    return g_vfsName;
}

std::string takeOpenRefusal()
{
    return std::exchange(t_refusal, {});
}

void refuseIrregularCompanions(const std::string& path)
{
    // The engine opens them beside the file the path names, links followed.
    std::string file = path;
    try {
        file = resolveLinks(path).string();
    } catch (const FileError& e) {
        throw DatabaseError("Connection", "Cannot open database file " + path + ": " + e.reason());
    }
    for (const char* suffix : kSqliteCompanionSuffixes) {
        const std::string name = file + suffix;
        const FileKind kind = fileKind(name);
        if (kind != FileKind::Missing && kind != FileKind::Regular)
            throw DatabaseError(
                "Connection", "Cannot open database file " + name + ": " + fileKindReason(kind));
    }
}

ReadAheadCounters readAheadCounters()
{
    ReadAheadCounters c;
    c.chunkReads = g_chunkReads.load(std::memory_order_relaxed);
    c.bufferedReads = g_bufferedReads.load(std::memory_order_relaxed);
    return c;
}

} // namespace omx::db::detail
