/*
 * Lists the descriptors this process holds by walking the /proc/self/fd directory and pairing each
 * number with its F_GETFL flags and fstat data. It also reads a descriptor's target path through
 * the symlink of the same name.
 */
#include "base/open_descriptors.h"

#include <dirent.h>
#include <fcntl.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace omx
{

std::vector<OpenDescriptor> openDescriptors()
{
    std::vector<OpenDescriptor> out;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return out;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // The "." and ".." entries parse no digit and are skipped, as is the directory stream's
        // own descriptor, which shows up in its own listing.
        if (end == entry->d_name || *end || fd < 0 || fd == own)
            continue;
        OpenDescriptor d;
        d.fd = int(fd);
        d.flags = ::fcntl(d.fd, F_GETFL);
        // A descriptor closed after it was listed makes fcntl or fstat fail, so it is dropped
        // rather than reported with stale data.
        if (d.flags == -1 || ::fstat(d.fd, &d.st) != 0)
            continue;
        out.push_back(d);
    }
    ::closedir(dir);
    return out;
}

std::filesystem::path descriptorPath(int fd)
{
    std::error_code ec;
    std::filesystem::path path
        = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? std::filesystem::path() : path;
}

} // namespace omx
