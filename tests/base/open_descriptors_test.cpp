// The process's open descriptors are read in one place: base/open_descriptors.

#include "base/open_descriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Answers the entry with the given descriptor number, or null when the list has none; the pointer
// lives only as long as all.
const omx::OpenDescriptor* find(const std::vector<omx::OpenDescriptor>& all, int fd)
{
    const auto it = std::find_if(
        all.begin(), all.end(), [fd](const omx::OpenDescriptor& d) { return d.fd == fd; });
    return it == all.end() ? nullptr : &*it;
}

TEST(OpenDescriptors, ListsFilesSocketsAndPathDescriptorsWithTheirKinds)
{
    // The process id in the name keeps test processes running at once from sharing one file.
    const fs::path file = fs::temp_directory_path() / ("omx-fd-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    const int plain = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // Two descriptors on one file, a plain read and an O_PATH one, so the listing must tell them
    // apart by their flags while both stat to the same inode.
    const int pathOnly = ::open(file.c_str(), O_PATH | O_CLOEXEC);
    int pair[2] = { -1, -1 };
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_GE(plain, 0);
    ASSERT_GE(pathOnly, 0);

    const std::vector<omx::OpenDescriptor> all = omx::openDescriptors();
    const omx::OpenDescriptor* p = find(all, plain);
    const omx::OpenDescriptor* o = find(all, pathOnly);
    const omx::OpenDescriptor* s = find(all, pair[0]);
    ASSERT_TRUE(p && o && s);
    EXPECT_TRUE(S_ISREG(p->st.st_mode));
    EXPECT_EQ(p->flags & O_PATH, 0);
    EXPECT_NE(o->flags & O_PATH, 0);
    EXPECT_EQ(o->st.st_ino, p->st.st_ino);
    EXPECT_TRUE(S_ISSOCK(s->st.st_mode));
    // Compared with the canonical path, since the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(omx::descriptorPath(plain), fs::canonical(file));

    ::close(plain);
    // A listing taken after close no longer has the descriptor, and its path comes back empty.
    EXPECT_EQ(find(omx::openDescriptors(), plain), nullptr);
    EXPECT_TRUE(omx::descriptorPath(plain).empty());
    ::close(pathOnly);
    ::close(pair[0]);
    ::close(pair[1]);
    fs::remove(file);
}

// The files under the source tree that name the process's descriptor
// folder, apart from the one module that reads it.
std::vector<std::string> doorsIn(const std::string& name, const std::string& code)
{
    // The \b after fd matches "/proc/self/fd" and "/proc/self/fd/", but not a longer name such as
    // "/proc/self/fdinfo".
    static const std::regex door(R"(/proc/self/fd\b)");
    std::vector<std::string> out;
    // An rfind at position 0 is a prefix test, so only paths starting with base/open_descriptors.
    // are exempt.
    if (name.rfind("base/open_descriptors.", 0) != 0 && std::regex_search(code, door))
        out.push_back(name);
    return out;
}

TEST(OpenDescriptors, EveryReaderOfTheDescriptorFolderGoesThroughIt)
{
    // A planted door is found; the module itself is not one.
    EXPECT_EQ(doorsIn("db/x.cpp", R"(DIR* d = ::opendir("/proc/self/fd");)").size(), 1u);
    EXPECT_EQ(doorsIn("db/x.cpp", R"(read_symlink("/proc/self/fd/" + n))").size(), 1u);
    EXPECT_TRUE(doorsIn("base/open_descriptors.cpp", R"(::opendir("/proc/self/fd"))").empty());

    const fs::path root(OMBREXA_SOURCE_DIR);
    std::vector<std::string> doors;
    int searched = 0;
    for (const char* folder : { "base", "db", "imaging", "report", "plugin", "host", "gui",
             "controls", "designer", "action_editor" }) {
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const auto ext = e.path().extension();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::ifstream in(e.path());
            std::stringstream code;
            code << in.rdbuf();
            const auto found
                = doorsIn(fs::relative(e.path(), root).generic_string(), code.str());
            doors.insert(doors.end(), found.begin(), found.end());
            ++searched;
        }
    }
    // More than 100 files searched shows the root and folders were right; a search that read
    // nothing would pass the next check.
    EXPECT_GT(searched, 100);
    EXPECT_TRUE(doors.empty()) << "read /proc/self/fd through base/open_descriptors: "
                               << ::testing::PrintToString(doors);
}

} // namespace
