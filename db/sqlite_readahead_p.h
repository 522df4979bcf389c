#pragma once

// A read-ahead layer under the SQLite files our SQLite back end opens.
//
// A full scan of a table (a count, a sum, a walk) reads the database file
// page after page, one system call per page. On machines where a system call
// is dear that is most of a scan's cost. This layer is an SQLite VFS of our
// own, registered beside the platform's default VFS (never as the default,
// so other users of the library in the process are not affected) and
// forwarding everything to it. For the main database file of a connection it
// watches the reads: when one begins exactly where the one before it ended,
// it reads one larger chunk from there into a buffer of its own (as long as
// the run of back-to-back reads so far, at most `kReadAheadChunkBytes`) and
// serves the following page reads that fall wholly inside it from it. Reads
// that are not sequential, and reads of journals, WAL files and temporary
// files, go straight to the default VFS.
//
// Why a buffered byte is never served once the file may have changed:
// - SQLite reads the database file only while it holds a lock on it: in
//   rollback-journal mode a SHARED lock (taken with xLock, released with
//   xUnlock) for a whole read transaction, and no other connection or process
//   writes the file while any SHARED lock is held. In WAL mode a read
//   transaction begins and ends with xShmLock on a read-mark slot; during it a
//   checkpoint writes into the database file only pages whose newer copy the
//   reader takes from the WAL (or none at all, when the reader reads the file
//   alone), and truncates it only when no reader needs the pages cut off.
//   So within one transaction every byte this handle may be asked for from
//   the file stays as it was.
// - The buffer is dropped on every xLock, xUnlock and xShmLock call, so it
//   never outlives the transaction during which it was read.
// - It is dropped on every write and truncate through the handle (a writer
//   or a hot-journal rollback in this connection), and on every
//   xFileControl call (some of which change or resize the file).
// - A chunk that runs past the end of the file is read again up to the
//   end; the page read that crosses the end goes to the default VFS, so a
//   short read behaves exactly as it does there (the rest zero-filled and
//   SQLITE_IOERR_SHORT_READ).
// - Memory-mapped I/O stays off for these files (a file truncated by another
//   process would crash a reader of its mapping): the files offer no xFetch
//   and refuse SQLITE_FCNTL_MMAP_SIZE, answering a limit of 0.
// - SQLite's own locking is forwarded untouched.
// No file the engine opens through this layer may be anything but a regular
// file or missing: a named pipe, a device or a folder in the place of the
// database, its journal or its write-ahead files (the "-journal", "-wal" and
// "-shm" names) is refused at open (SQLITE_CANTOPEN) instead of waiting on
// it for ever. Every database file it opens is held in use (base's
// FileInUse, under the name the engine opens, its links followed, with the
// journals beside it, and a shared lock against writers of other runs)
// until the engine closes it; one that must not be written (no write bit,
// or another user's in a shared sticky folder) is opened read-only whatever
// the statement that opens it (ATTACH included); a link another user
// planted in a shared folder is refused at every name; and a database's
// journal or write-ahead file is never opened as a database of its own.
// Memory stays bounded: one buffer of `kReadAheadChunkBytes` per open main
// database file, allocated at its first sequential read, freed when it closes.

#include <cstdint>
#include <string>

namespace omx::db::detail
{

// The size of the read-ahead buffer: the longest chunk read at once.
inline constexpr int kReadAheadChunkBytes = 128 * 1024;

// The name under which the read-ahead VFS is registered; registers it on
// the first call (safe from any thread). Pass it to sqlite3_open_v2.
const char* readAheadVfsName();

// The files the database engine keeps beside the database `path`, in
// either journal mode.
inline constexpr const char* kSqliteCompanionSuffixes[] = { "-journal", "-wal", "-shm" };

// Throws DatabaseError ("Cannot open database file NAME-journal: Not a
// regular file (a named pipe)") when one of the files the engine opens
// beside `path` exists and is no regular file.
void refuseIrregularCompanions(const std::string& path);

// Why the layer last refused to open a file on this thread (a planted link,
// a pipe, the journal of a database in use opened as a database), and
// forgets it; empty when it refused nothing since.
std::string takeOpenRefusal();

// Process-wide counts since start, for tests and measurements.
struct ReadAheadCounters {
    std::uint64_t chunkReads = 0; // chunks read into a buffer
    std::uint64_t bufferedReads = 0; // reads served from a buffer
};
ReadAheadCounters readAheadCounters();

} // namespace omx::db::detail
