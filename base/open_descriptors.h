#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace omx
{

// One descriptor this process has open: its number, what fstat says of
// the object it refers to, and its status flags (F_GETFL: O_PATH marks a
// descriptor that reads and writes nothing).
struct OpenDescriptor {
    int fd = -1;
    struct stat st {
    };
    int flags = 0;
};

// Every descriptor this process has open, as /proc/self/fd lists them,
// without the one the listing itself takes; empty when the list cannot be
// read. A descriptor closed while the list is read is left out. Whoever
// looks for the files or sockets the process (or a library it called) has
// open asks here.
std::vector<OpenDescriptor> openDescriptors();

// The path the kernel shows for an open descriptor (a file's name when it
// was opened, with " (deleted)" after a removal); empty when it cannot be
// read.
std::filesystem::path descriptorPath(int fd);

} // namespace omx
