// One rule for every file a script names. Each action that reads or writes
// a named file runs in tqhost against a path that is a named pipe, a
// device, a folder, a read-only file, a second name of a file (hard link),
// a symbolic link to a pipe, or an earlier file while a file size limit cuts
// the write short; each writer also against a file in use (an open
// database, under its own or a second name, its journal, the report being
// printed, the running script), another user's set-ID file, a link another
// user planted in a shared sticky folder and an append-only file. Every run
// must end (none waits on a pipe or reads a device without end), say what
// went wrong naming the file, and leave every earlier file byte for byte,
// and every pipe, device and folder as it was; a file it may write keeps
// its owner and loses no more than its set-ID bits.
//
// The actions are those of the action table whose parameters name a file,
// and those whose reference (docs/actions.md) lists an option ending in
// "File"; an action that takes a file and is missing from the table below
// fails the test.

#include "plugin/core/action_table.h"

#include "db/connection.h"
#include "db/value.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

enum class Role {
    Reads, // refuses what is no regular file; reads a regular one
    ReadsQuietly, // as Reads, but an unreadable file is dropped without an error
    Writes, // writes the whole file beside it; refuses what it may not replace
    Appends, // appends to the file; refuses what it may not append to
    Creates, // makes a new database; refuses every file that exists
    Compacts, // rewrites a database in place; refuses an open one in its own words
    NamesOnly, // headless, the action only keeps the name: nothing is opened
    // As Reads where the file is no regular one; what it makes of a regular
    // file is not judged here (no such file among the test data).
    RefusesIrregular,
};

struct FileUse {
    std::string action;
    std::string option; // empty: a parameter names the file
    Role role;
    std::string extension;
    // The action's line; {F} is the file, {R} the folder of the run, which
    // holds the database "D", {P} the report printed (r.omr there).
    std::string line;
};

// The actions that take a file. Readers get a usable file where the file is
// a regular one (read-only, hard link), writers an earlier file to keep.
const std::vector<FileUse>& fileUses()
{
    static const std::vector<FileUse> uses = {
        { "omxOpenDatabase", "", Role::Reads, ".sqlite", R"(omxOpenDatabase "X" "{F}")" },
        // The SQLite driver of a connection string opens the file named by
        // its Database key.
        { "omxOpenDatabase", "", Role::Reads, ".sqlite",
            R"(omxOpenDatabase "X" "DRIVER={SQLite3};Database={F}")" },
        { "omxOpenDatabase", "", Role::RefusesIrregular, ".mdb",
            R"(omxOpenDatabase "X" "DRIVER={MDBTools};DBQ={F}")" },
        { "omxOpenAccessDatabase", "", Role::Reads, ".sqlite",
            R"(omxOpenAccessDatabase "X" "{F}" "")" },
        { "omxCreateAccessDatabase", "", Role::Creates, ".sqlite",
            R"(omxCreateAccessDatabase "{F}" "")" },
        { "omxCompactAccessDatabase", "", Role::Compacts, ".sqlite",
            R"(omxCompactAccessDatabase "{F}" "")" },
        { "omxSetGridBackground", "", Role::ReadsQuietly, ".gif",
            R"(omxSetGridBackground "D" "t" "{F}")" },
        { "omxPrintReport", "", Role::Reads, ".omr",
            R"(omxPrintReport "" "{F}" "PrintDialog=No;PdfFile={R}/out.pdf")" },
        { "omxPreviewReport", "", Role::Reads, ".omr", R"(omxPreviewReport "" "{F}" "")" },
        { "omxImportFromCSV", "", Role::Reads, ".csv", R"(omxImportFromCSV "D" "t" "{F}" "")" },
        { "omxExportToCSV", "", Role::Writes, ".csv", R"(omxExportToCSV "D" "t" "{F}" "")" },
        { "omxExportToCSV", "Append", Role::Appends, ".csv",
            R"(omxExportToCSV "D" "t" "{F}" "Append=Yes")" },
        { "omxExportToHTML", "", Role::Writes, ".html", R"(omxExportToHTML "D" "t" "{F}" "")" },
        { "omxExportToXML", "", Role::Writes, ".xml", R"(omxExportToXML "D" "t" "{F}" "")" },
        // The second record holds the picture (the current one's is written
        // to a file of its own for the record's variables).
        { "omxExportBlob", "", Role::Writes, ".png",
            "omxNext \"D\" \"t\"\n"
            R"(omxExportBlob "D" "t" "pic" "{F}")" },
        // A blob field's record variable names the file loaded into it.
        { "omxSaveEdits", "", Role::Reads, ".png",
            "SetVar \"[D.t.pic]\" \"{F}\"\n"
            R"(omxSaveEdits "D" "t")" },
        { "omxPrintReport", "PdfFile", Role::Writes, ".pdf",
            R"(omxPrintReport "" "{P}" "PrintDialog=No;PdfFile={F}")" },
        // Headless, the preview is built and closed: its PdfFile is written
        // only when a person prints from the preview.
        { "omxPreviewReport", "PdfFile", Role::NamesOnly, ".pdf",
            R"(omxPreviewReport "" "{R}/r.omr" "PdfFile={F}")" },
        { "omxListPrint", "PdfFile", Role::Writes, ".pdf",
            R"(omxListPrint "D" "t" "PrintDialog=No;PdfFile={F}")" },
    };
    return uses;
}

enum class Situation {
    Pipe,
    Device,
    Folder,
    ReadOnly,
    HardLink,
    SymLink,
    SizeLimit,
    // Writers only: files in use and files of others.
    OpenDatabase,
    OpenDatabaseSecondName,
    DatabaseJournal,
    PrintedReport,
    RunningScript,
    SetIdOfAnotherUser,
    PlantedLink,
    AppendOnly,
};

const char* situationName(Situation s)
{
    switch (s) {
    case Situation::Pipe:
        return "named pipe";
    case Situation::Device:
        return "device node";
    case Situation::Folder:
        return "folder";
    case Situation::ReadOnly:
        return "read-only file";
    case Situation::HardLink:
        return "hard link, write cut by a file size limit";
    case Situation::SymLink:
        return "symbolic link to a pipe";
    case Situation::SizeLimit:
        return "earlier file, write cut by a file size limit";
    case Situation::OpenDatabase:
        return "open database";
    case Situation::OpenDatabaseSecondName:
        return "second name of an open database";
    case Situation::DatabaseJournal:
        return "journal of an open database";
    case Situation::PrintedReport:
        return "report being printed";
    case Situation::RunningScript:
        return "running script";
    case Situation::SetIdOfAnotherUser:
        return "set-user-ID file of another user";
    case Situation::PlantedLink:
        return "link another user planted in a sticky folder";
    case Situation::AppendOnly:
        return "append-only file";
    }
    return "";
}

constexpr Situation kSituations[] = { Situation::Pipe, Situation::Device, Situation::Folder,
    Situation::ReadOnly, Situation::HardLink, Situation::SymLink, Situation::SizeLimit,
    Situation::OpenDatabase, Situation::OpenDatabaseSecondName, Situation::DatabaseJournal,
    Situation::PrintedReport, Situation::RunningScript, Situation::SetIdOfAnotherUser,
    Situation::PlantedLink, Situation::AppendOnly };

constexpr uid_t kNobody = 65534;

bool writes(const FileUse& use)
{
    return use.role == Role::Writes || use.role == Role::Appends || use.role == Role::Creates
        || use.role == Role::Compacts;
}

// Whether the writer may write the file (else it must refuse it).
bool mayWrite(const FileUse& use, Situation s)
{
    return (s == Situation::SetIdOfAnotherUser && use.role != Role::Creates)
        || (s == Situation::AppendOnly && use.role == Role::Appends);
}

// What every output of a writer exceeds; the earlier files stay below it.
constexpr rlim_t kSizeLimit = 4096;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Everything a folder holds: kind, and content, link target or device
// number, by name (links not followed).
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {
        };
        ::lstat(e.path().c_str(), &st);
        const std::string name = fs::relative(e.path(), folder).string();
        std::string& what = entries[name];
        if (S_ISREG(st.st_mode))
            what = "file " + std::to_string(st.st_mode & 07777) + ":" + readText(e.path());
        else if (S_ISLNK(st.st_mode))
            what = "link " + fs::read_symlink(e.path()).string();
        else if (S_ISFIFO(st.st_mode))
            what = "pipe";
        else if (S_ISCHR(st.st_mode))
            what = "device " + std::to_string(st.st_rdev);
        else if (S_ISDIR(st.st_mode))
            what = "folder";
        else
            what = "other";
    }
    return entries;
}

std::string describe(const std::map<std::string, std::string>& entries)
{
    std::string text;
    for (const auto& [name, what] : entries)
        text += name + " = " + (what.size() > 60 ? what.substr(0, 60) + "..." : what) + "\n";
    return text;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class FileRule : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_root = fs::temp_directory_path() / ("omx-file-rule-" + std::to_string(::getpid()));
        fs::remove_all(s_root);
        fs::create_directories(s_root);
        // The table every export writes: more than the size limit in every
        // format, and a picture larger than it.
        s_database = s_root / "d.sqlite";
        omx::db::createDatabaseFile(s_database.string());
        omx::db::Connection c(s_database.string());
        c.executeCommand("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(80), pic BLOB)");
        std::vector<std::uint8_t> png = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
        png.resize(3 * kSizeLimit, 0x55);
        c.beginTransaction();
        for (int i = 1; i <= 200; ++i)
            c.executeCommand("INSERT INTO t (id, name, pic) VALUES (?, ?, ?)",
                { omx::db::Value::integer(i),
                    omx::db::Value::text("record " + std::string(60, 'a' + i % 26)),
                    i == 2 ? omx::db::Value::blob(png) : omx::db::Value() });
        c.commit();
        c.close();
    }

    static void TearDownTestSuite() { fs::remove_all(s_root); }

    static fs::path s_root;
    static fs::path s_database;
};

fs::path FileRule::s_root;
fs::path FileRule::s_database;

// A usable file for a reader.
std::string usableContent(const FileUse& use, const fs::path& database)
{
    if (use.extension == ".sqlite")
        return readText(database);
    if (use.extension == ".omr")
        return readText(fs::path(OMBREXA_DATA_DIR) / "reports" / "invoices.omr");
    if (use.extension == ".csv")
        return "9001,imported,\r\n";
    return readText(fs::path(OMBREXA_DATA_DIR) / "images" / "gif" / "chi.gif");
}

struct CaseRun {
    const FileUse* use;
    Situation situation;
    fs::path script; // the script run
    fs::path checked; // a file the run must leave as it was (beside work)
    fs::path folder; // the run's own folder
    fs::path work; // the folder of the file and its companions, compared after the run
    fs::path subject; // the path the action is given
    std::map<std::string, std::string> before;
    pid_t pid = -1;
    bool ended = false;
    int status = 0;
    std::chrono::steady_clock::time_point start;
};

// Lays out the run's folder; false when the situation does not apply.
bool prepare(CaseRun& run, const fs::path& database)
{
    const FileUse& use = *run.use;
    const bool reader = use.role == Role::Reads || use.role == Role::ReadsQuietly
        || use.role == Role::RefusesIrregular;
    if (reader && run.situation == Situation::SizeLimit)
        return false; // a reader writes no file that a limit could cut
    const bool writerOnly = run.situation >= Situation::OpenDatabase;
    if (writerOnly && !writes(use))
        return false;
    if (run.situation == Situation::PrintedReport && use.line.find("{P}") == std::string::npos)
        return false;
    const bool asRoot = run.situation == Situation::SetIdOfAnotherUser
        || run.situation == Situation::PlantedLink || run.situation == Situation::AppendOnly;
    if (asRoot && ::geteuid() != 0)
        return false; // files of other users (and chattr) need root
    const bool regular = run.situation == Situation::ReadOnly
        || run.situation == Situation::HardLink || run.situation == Situation::SizeLimit;
    if (use.role == Role::RefusesIrregular && regular)
        return false;
    fs::create_directories(run.work);
    fs::copy_file(database, run.folder / "d.sqlite");
    fs::copy_file(fs::path(OMBREXA_DATA_DIR) / "reports" / "invoices.omr", run.folder / "r.omr");
    run.subject = run.work / ("subject" + use.extension);
    run.script = run.folder / "run.tqs";
    std::string report = "{R}/r.omr";
    std::string before; // lines that open what is in use
    // A writer's earlier file; the compaction's is a database.
    const std::string earlier = reader || use.action == "omxCompactAccessDatabase"
        ? usableContent(use, database)
        : std::string("earlier file\n");
    switch (run.situation) {
    case Situation::Pipe:
        ::mkfifo(run.subject.c_str(), 0666);
        break;
    case Situation::Device:
        if (reader) {
            // Read without end before the rule.
            fs::create_symlink("/dev/zero", run.subject);
        } else if (::geteuid() == 0) {
            // A private node with the numbers of /dev/null: replacing it
            // would harm nothing but would be seen.
            if (::mknod(run.subject.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                return false;
        } else {
            // An ordinary user cannot replace /dev/null itself.
            fs::create_symlink("/dev/null", run.subject);
        }
        break;
    case Situation::Folder:
        fs::create_directory(run.subject);
        writeText(run.subject / "inside.txt", "kept\n");
        break;
    case Situation::ReadOnly:
        writeText(run.subject, earlier);
        ::chmod(run.subject.c_str(), 0444);
        break;
    case Situation::HardLink:
        writeText(run.work / "other.bin", earlier);
        fs::create_hard_link(run.work / "other.bin", run.subject);
        break;
    case Situation::SymLink:
        ::mkfifo((run.work / "pipe").c_str(), 0666);
        fs::create_symlink("pipe", run.subject);
        break;
    case Situation::SizeLimit:
        writeText(run.subject, earlier);
        break;
    case Situation::OpenDatabase:
        fs::copy_file(database, run.subject);
        before = "omxOpenDatabase \"E\" \"DRIVER={SQLite3};Database={F}\"\n";
        break;
    case Situation::OpenDatabaseSecondName:
        fs::copy_file(database, run.work / "e.sqlite");
        fs::create_hard_link(run.work / "e.sqlite", run.subject);
        before = "omxOpenDatabase \"E\" \"" + (run.work / "e.sqlite").string() + "\"\n";
        break;
    case Situation::DatabaseJournal:
        fs::copy_file(database, run.work / "e.sqlite");
        run.subject = run.work / "e.sqlite-journal";
        before = "omxOpenDatabase \"E\" \"" + (run.work / "e.sqlite").string() + "\"\n";
        break;
    case Situation::PrintedReport:
        fs::copy_file(fs::path(OMBREXA_DATA_DIR) / "reports" / "invoices.omr", run.subject);
        report = "{F}";
        break;
    case Situation::RunningScript:
        run.script = run.subject;
        break;
    case Situation::SetIdOfAnotherUser:
        writeText(run.subject, earlier);
        if (::chown(run.subject.c_str(), kNobody, kNobody) != 0
            || ::chmod(run.subject.c_str(), 04755) != 0)
            return false;
        break;
    case Situation::PlantedLink: {
        const fs::path shared = run.work / "shared";
        fs::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
        run.checked = run.folder / "secret";
        writeText(run.checked, "root only\n");
        ::chmod(run.checked.c_str(), 0600);
        run.subject = shared / ("subject" + use.extension);
        fs::create_symlink(run.checked, run.subject);
        if (::lchown(run.subject.c_str(), kNobody, kNobody) != 0)
            return false;
        break;
    }
    case Situation::AppendOnly:
        writeText(run.subject, earlier);
        if (std::system(("chattr +a '" + run.subject.string() + "' 2>/dev/null").c_str()) != 0) {
            fs::remove(run.subject);
            return false; // the file system takes no such attribute
        }
        break;
    }
    const std::string script = "omxShowErrors \"No\"\n"
                               "omxOpenDatabase \"D\" \"{R}/d.sqlite\"\n"
                               "omxOpenTable \"D\" \"t\" \"\"\n"
                               "Echo \"table: [omxError]\"\n"
        + before + replaceAll(use.line, "{P}", report)
        + "\n"
          "Echo \"error: [omxError]\"\n";
    writeText(run.script,
        replaceAll(replaceAll(script, "{F}", run.subject.string()), "{R}", run.folder.string()));
    run.before = snapshot(run.work);
    if (!run.checked.empty())
        run.before["checked"] = readText(run.checked);
    return true;
}

void start(CaseRun& run)
{
    const std::string tqhost = std::string(OMBREXA_BIN_DIR) + "/tqhost";
    const std::string script = run.script.string();
    const std::string out = (run.folder / "out.txt").string();
    const std::string err = (run.folder / "err.txt").string();
    // A writer runs under the limit wherever it must refuse, so one that
    // wrote its output before it refused would fail on the limit instead.
    const bool limit = run.situation == Situation::SizeLimit
        || (writes(*run.use) && !mayWrite(*run.use, run.situation));
    run.start = std::chrono::steady_clock::now();
    run.pid = ::fork();
    if (run.pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (limit) {
            // An ignored SIGXFSZ stays ignored in the program: a write past
            // the limit fails with EFBIG.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit l { kSizeLimit, kSizeLimit };
            ::setrlimit(RLIMIT_FSIZE, &l);
        }
        ::execl(tqhost.c_str(), tqhost.c_str(), script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

// Every action whose parameters or options name a file, from the action
// table and the action reference.
std::set<std::pair<std::string, std::string>> actionsTakingFiles()
{
    std::set<std::pair<std::string, std::string>> names;
    for (const auto& a : omx::plugin::RegisteredActions()) {
        const std::string params = a.params;
        if (params.find("file") != std::string::npos)
            names.insert({ a.name, "" });
    }
    const std::string reference = readText(fs::path(OMBREXA_SOURCE_DIR) / "docs" / "actions.md");
    const std::regex section(R"(\n### (omx\w+)\n)");
    const std::regex option(R"(`(\w+File)[`=])");
    std::vector<std::pair<std::string, std::size_t>> starts;
    for (auto it = std::sregex_iterator(reference.begin(), reference.end(), section);
         it != std::sregex_iterator(); ++it)
        starts.emplace_back((*it)[1].str(), static_cast<std::size_t>(it->position()));
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1].second : reference.size();
        const std::string text = reference.substr(starts[i].second, end - starts[i].second);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
             it != std::sregex_iterator(); ++it)
            names.insert({ starts[i].first, (*it)[1].str() });
    }
    return names;
}

TEST_F(FileRule, EveryActionThatTakesAFileIsInTheTable)
{
    std::set<std::pair<std::string, std::string>> listed;
    for (const auto& use : fileUses())
        listed.insert({ use.action, use.option });
    const auto taking = actionsTakingFiles();
    for (const auto& [action, option] : taking)
        EXPECT_TRUE(listed.count({ action, option }))
            << action << (option.empty() ? "" : " " + option) << " takes a file but is not tested";
    // The derivation itself finds both kinds.
    EXPECT_TRUE(taking.count({ "omxExportToCSV", "" }));
    EXPECT_TRUE(taking.count({ "omxListPrint", "PdfFile" }));
}

TEST_F(FileRule, NoPathThatNamesNoRegularFileHangsOrLosesAFile)
{
    std::vector<CaseRun> runs;
    int n = 0;
    for (const auto& use : fileUses())
        for (const Situation s : kSituations) {
            CaseRun run;
            run.use = &use;
            run.situation = s;
            run.folder = s_root / ("run" + std::to_string(++n));
            run.work = run.folder / "work";
            if (prepare(run, s_database))
                runs.push_back(std::move(run));
        }
    // A few at a time; a run that has not ended after the bound waits on
    // something and is stopped.
    constexpr std::size_t kParallel = 4;
    constexpr auto kBound = std::chrono::seconds(30);
    std::size_t next = 0;
    std::size_t running = 0;
    while (next < runs.size() || running > 0) {
        while (running < kParallel && next < runs.size()) {
            start(runs[next++]);
            ++running;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (std::size_t i = 0; i < next; ++i) {
            CaseRun& run = runs[i];
            if (run.ended)
                continue;
            if (::waitpid(run.pid, &run.status, WNOHANG) == run.pid) {
                run.ended = true;
                --running;
            } else if (std::chrono::steady_clock::now() - run.start > kBound) {
                ::kill(run.pid, SIGKILL);
                ::waitpid(run.pid, &run.status, 0);
                run.status = -1;
                run.ended = true;
                --running;
            }
        }
    }

    for (const CaseRun& run : runs) {
        const FileUse& use = *run.use;
        const std::string out = readText(run.folder / "out.txt");
        const std::string what = use.action + (use.option.empty() ? "" : " " + use.option)
            + " with a " + situationName(run.situation) + ":\n" + out
            + readText(run.folder / "err.txt");
        EXPECT_NE(run.status, -1) << what << "did not end";
        EXPECT_EQ(out.rfind("table: \n", 0), 0u) << what;
        std::string error;
        if (const auto at = out.find("error: "); at != std::string::npos)
            error = out.substr(at + 7);
        const bool regular = run.situation == Situation::ReadOnly
            || run.situation == Situation::HardLink || run.situation == Situation::SizeLimit;
        const bool written = writes(use) && mayWrite(use, run.situation);
        const bool refused = (writes(use) && !written)
            || ((use.role == Role::Reads || use.role == Role::RefusesIrregular) && !regular);
        const bool openDatabase = run.situation >= Situation::OpenDatabase
            && run.situation <= Situation::DatabaseJournal;
        if (refused) {
            // The error names the file the action was given, and the file in
            // use it would have replaced (the running script is held by the
            // host, apart from the plug-in: "in use by this program '...'").
            // Compaction refuses an open database in its own words.
            const bool ownWords = use.role == Role::Compacts && openDatabase
                && run.situation != Situation::DatabaseJournal;
            EXPECT_NE(error.find(ownWords ? "open database" : run.subject.filename().string()),
                std::string::npos)
                << what;
            const std::string inUse = use.role == Role::Creates || use.role == Role::Compacts ? ""
                : run.situation == Situation::PrintedReport ? "the report being printed"
                : run.situation == Situation::RunningScript
                ? "in use by this program '" + run.script.string() + "'"
                : openDatabase ? "the open database"
                               : "";
            EXPECT_NE(error.find(inUse), std::string::npos) << what;
            const bool irregular = run.situation == Situation::Pipe
                || run.situation == Situation::Device || run.situation == Situation::Folder
                || run.situation == Situation::SymLink;
            if (use.role == Role::Writes || use.role == Role::Appends) {
                // Why, as the rule says it (not a write cut by the limit).
                const char* reason = irregular                ? "Not a regular file"
                    : run.situation == Situation::PlantedLink ? "Permission denied"
                                                              : "";
                EXPECT_NE(error.find(reason), std::string::npos) << what;
            }
        } else {
            EXPECT_EQ(error, "\n") << what;
        }
        // Every earlier file byte for byte, every pipe, device, folder and
        // link as it was, and nothing left beside them; a file the writer
        // may write keeps its owner and group, and no set-ID bit of another
        // user's file survives.
        auto after = snapshot(run.work);
        if (!run.checked.empty())
            after["checked"] = readText(run.checked);
        auto expected = run.before;
        if (written) {
            const std::string name = fs::relative(run.subject, run.work).string();
            const std::string earlier = expected[name];
            const std::string now = after[name];
            expected.erase(name);
            after.erase(name);
            if (use.role != Role::Compacts) {
                EXPECT_NE(now, earlier) << what << "was not written";
            }
            if (use.role == Role::Appends) {
                // The content after "file MODE:".
                const std::string kept = earlier.substr(earlier.find(':') + 1);
                const std::string text = now.substr(now.find(':') + 1);
                EXPECT_EQ(text.substr(0, kept.size()), kept) << what << "lost earlier rows";
            }
            struct stat st {
            };
            ASSERT_EQ(::stat(run.subject.c_str(), &st), 0) << what;
            if (run.situation == Situation::SetIdOfAnotherUser) {
                EXPECT_EQ(st.st_uid, kNobody) << what;
                EXPECT_EQ(st.st_gid, kNobody) << what;
                if (use.role != Role::Compacts) {
                    EXPECT_EQ(st.st_mode & 07777, 0755u) << what;
                }
            }
        }
        if (run.situation == Situation::AppendOnly)
            std::system(("chattr -a '" + run.subject.string() + "'").c_str());
        EXPECT_EQ(describe(after), describe(expected)) << what;
        EXPECT_TRUE(after == expected) << what;
    }
    struct stat null {
    };
    EXPECT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode)) << "/dev/null was replaced";
}

// Runs tqhost on `script` (its output in `out`), under a file size limit
// when `limit` is not 0: with `killAtLimit` a write past it ends the run
// (the system's signal), else it fails. Answers the pid.
pid_t startScript(
    const fs::path& script, const fs::path& out, rlim_t limit = 0, bool killAtLimit = false)
{
    const std::string tqhost = std::string(OMBREXA_BIN_DIR) + "/tqhost";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(o, 2);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (limit != 0) {
            ::signal(SIGXFSZ, killAtLimit ? SIG_DFL : SIG_IGN);
            const rlimit l { limit, limit };
            ::setrlimit(RLIMIT_FSIZE, &l);
        }
        ::execl(tqhost.c_str(), tqhost.c_str(), script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits for a run, stopping it after 30 s; answers its status, -1 when it
// had to be stopped.
int waitRun(pid_t pid)
{
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(30)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

std::map<std::string, int> countLines(const std::string& text)
{
    std::map<std::string, int> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        ++lines[line];
    return lines;
}

// Appends to one CSV file: runs at once keep every row; a run cut by a full
// disk (a file size limit) leaves the file as it was; a run killed part-way
// leaves the earlier rows, and the next append starts on a line of its own.
TEST_F(FileRule, AppendsKeepEveryRowAndEveryEarlierRow)
{
    const fs::path folder = s_root / "appends";
    fs::create_directories(folder);
    const fs::path csv = folder / "rows.csv";
    const std::string earlier = "earlier,row,\r\n";
    writeText(csv, earlier);
    const std::string script = "omxShowErrors \"No\"\n"
                               "omxOpenDatabase \"D\" \""
        + s_database.string()
        + "\"\n"
          "omxOpenTable \"D\" \"t\" \"\"\n"
          "omxExportToCSV \"D\" \"t\" \""
        + csv.string()
        + "\" \"Append=Yes\"\n"
          "Echo \"error: [omxError]\"\n";
    writeText(folder / "append.tqs", script);
    // The rows one run appends.
    writeText(folder / "one.csv", "");
    writeText(folder / "one.tqs", replaceAll(script, csv.string(), (folder / "one.csv").string()));
    ASSERT_EQ(waitRun(startScript(folder / "one.tqs", folder / "one.txt")), 0);
    const std::string rows = readText(folder / "one.csv");
    const auto rowCounts = countLines(rows);
    ASSERT_GE(rowCounts.size(), 200u);

    constexpr int kRuns = 4;
    std::vector<pid_t> pids;
    for (int i = 0; i < kRuns; ++i)
        pids.push_back(startScript(folder / "append.tqs", folder / ("out" + std::to_string(i))));
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(waitRun(pids[static_cast<std::size_t>(i)]), 0);
        EXPECT_EQ(readText(folder / ("out" + std::to_string(i))), "error: \n");
    }
    std::string text = readText(csv);
    EXPECT_EQ(text.substr(0, earlier.size()), earlier);
    auto counts = countLines(text.substr(earlier.size()));
    for (const auto& [line, n] : rowCounts)
        EXPECT_EQ(counts[line], kRuns * n) << line;
    EXPECT_EQ(text.size(), earlier.size() + kRuns * rows.size());

    // Room for a few rows but not for all: the append fails, says so, and
    // the file is as it was.
    const std::string full = text;
    const rlim_t limit = full.size() + rows.size() / 2;
    ASSERT_EQ(waitRun(startScript(folder / "append.tqs", folder / "limit.txt", limit)), 0);
    EXPECT_NE(readText(folder / "limit.txt").find("rows.csv"), std::string::npos)
        << readText(folder / "limit.txt");
    EXPECT_EQ(readText(csv), full);

    // Killed part-way: the earlier rows stay; the next append is whole.
    const int status
        = waitRun(startScript(folder / "append.tqs", folder / "kill.txt", limit, true));
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(readText(csv).substr(0, full.size()), full);
    ASSERT_EQ(waitRun(startScript(folder / "append.tqs", folder / "after.txt")), 0);
    EXPECT_EQ(readText(folder / "after.txt"), "error: \n");
    text = readText(csv);
    ASSERT_GE(text.size(), rows.size());
    EXPECT_EQ(text.substr(text.size() - rows.size()), rows);
    const std::size_t cut = text.size() - rows.size();
    EXPECT_TRUE(cut >= 2 && text.compare(cut - 2, 2, "\r\n") == 0) << "the append starts a line";
}

// A database file no one may write is opened read-only for every user (root
// included): every change fails and says so; the file stays byte for byte.
TEST_F(FileRule, AReadOnlyDatabaseIsNeverWritten)
{
    const std::vector<std::string> changes = {
        "SetVar \"[D.t.name]\" \"changed\"\nomxSaveEdits \"D\" \"t\"",
        "omxExecSQL \"D\" \"UPDATE t SET name = 'changed'\" \"\"",
        "omxImportFromCSV \"D\" \"t\" \"{R}/in.csv\" \"\"",
        "omxDropTable \"D\" \"t\"",
    };
    int n = 0;
    for (const auto& change : changes) {
        const fs::path folder = s_root / ("read-only" + std::to_string(++n));
        fs::create_directories(folder);
        const fs::path db = folder / "d.sqlite";
        fs::copy_file(s_database, db);
        ::chmod(db.c_str(), 0444);
        writeText(folder / "in.csv", "9001,imported,\r\n");
        const std::string script = "omxShowErrors \"No\"\n"
                                   "omxOpenDatabase \"D\" \"{R}/d.sqlite\"\n"
                                   "omxOpenTable \"D\" \"t\" \"\"\n"
                                   "Echo \"table: [omxError]\"\n"
            + change + "\nEcho \"error: [omxError]\"\n";
        writeText(folder / "run.tqs", replaceAll(script, "{R}", folder.string()));
        const std::string before = readText(db);
        EXPECT_EQ(waitRun(startScript(folder / "run.tqs", folder / "out.txt")), 0) << change;
        const std::string out = readText(folder / "out.txt");
        EXPECT_EQ(out.rfind("table: \n", 0), 0u) << change << "\n" << out;
        EXPECT_NE(out.find("readonly"), std::string::npos) << change << "\n" << out;
        EXPECT_TRUE(readText(db) == before) << change << ": the read-only file changed";
        EXPECT_FALSE(fs::exists(folder / "d.sqlite-journal")) << change;
    }
}

// A named pipe (or a folder) in the place of a file the database engine
// opens beside the database never holds up the open: it is refused, named.
TEST_F(FileRule, AFileTheDatabaseEngineOpensBesideItIsHeldToTheRule)
{
    int n = 0;
    for (const std::string suffix : { "-journal", "-wal", "-shm" })
        for (const bool wal : { false, true }) {
            const fs::path folder = s_root / ("companion" + std::to_string(++n));
            fs::create_directories(folder);
            const fs::path db = folder / "d.sqlite";
            fs::copy_file(s_database, db);
            if (wal) {
                omx::db::Connection c(db.string());
                c.executeCommand("PRAGMA journal_mode=WAL");
                c.close();
            }
            const fs::path pipe = folder / ("d.sqlite" + suffix);
            fs::remove(pipe);
            ::mkfifo(pipe.c_str(), 0666);
            writeText(folder / "run.tqs",
                "omxShowErrors \"No\"\n"
                "omxOpenDatabase \"D\" \""
                    + db.string()
                    + "\"\n"
                      "Echo \"open: [omxError]\"\n"
                      "omxExecSQL \"D\" \"UPDATE t SET name = 'x' WHERE id = 1\" \"\"\n"
                      "Echo \"error: [omxError]\"\n");
            const int status = waitRun(startScript(folder / "run.tqs", folder / "out.txt"));
            const std::string what = suffix + (wal ? " in WAL mode" : "");
            EXPECT_EQ(status, 0) << what << " did not end";
            const std::string out = readText(folder / "out.txt");
            EXPECT_NE(out.find(pipe.string()), std::string::npos) << what << "\n" << out;
            EXPECT_NE(out.find("Not a regular file (a named pipe)"), std::string::npos)
                << what << "\n"
                << out;
            struct stat st {
            };
            EXPECT_TRUE(::lstat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << what;
        }
}

// One tqhost run of a table of them: its script, its output, the user it
// runs as (-1: this one) and what its environment adds.
struct ScriptRun {
    fs::path script;
    fs::path out;
    uid_t uid = static_cast<uid_t>(-1);
    std::vector<std::pair<std::string, std::string>> env;
    pid_t pid = -1;
    int status = 0;
};

ScriptRun scriptRun(fs::path script, fs::path out, uid_t uid = static_cast<uid_t>(-1))
{
    ScriptRun run;
    run.script = std::move(script);
    run.out = std::move(out);
    run.uid = uid;
    return run;
}

// Runs every script, four at a time; a run that has not ended after 30 s
// waits on something and is stopped (status -1).
void runAll(std::vector<ScriptRun>& runs)
{
    const std::string tqhost = std::string(OMBREXA_BIN_DIR) + "/tqhost";
    std::size_t next = 0;
    while (next < runs.size()) {
        const std::size_t end = std::min(runs.size(), next + 4);
        for (std::size_t i = next; i < end; ++i) {
            ScriptRun& run = runs[i];
            run.pid = ::fork();
            if (run.pid == 0) {
                const int o = ::open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                ::dup2(o, 1);
                ::dup2(o, 2);
                ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
                for (const auto& [name, value] : run.env)
                    ::setenv(name.c_str(), value.c_str(), 1);
                if (run.uid != static_cast<uid_t>(-1)) {
                    ::setenv("HOME", run.script.parent_path().c_str(), 1);
                    if (::setgroups(0, nullptr) != 0 || ::setgid(run.uid) != 0
                        || ::setuid(run.uid) != 0)
                        ::_exit(126);
                }
                ::execl(tqhost.c_str(), tqhost.c_str(), run.script.c_str(),
                    static_cast<char*>(nullptr));
                ::_exit(127);
            }
        }
        for (std::size_t i = next; i < end; ++i)
            runs[i].status = waitRun(runs[i].pid);
        next = end;
    }
}

// The database is held under the name the engine opens: through a link, a
// linked folder, an ODBC driver setting, a data source named in odbc.ini or
// a "file:" name the driver's engine reads as a URI,
// every writer refuses the file the engine opened and the journal and
// write-ahead names beside it (not beside the link), naming both files;
// nothing is written there. A named pipe in the place of a data source's
// journal is refused at open, without a wait.
TEST_F(FileRule, TheDatabaseIsHeldUnderTheNameTheEngineOpens)
{
    const fs::path folder = s_root / "engine-names";
    const fs::path real = folder / "real";
    fs::create_directories(real);
    const fs::path db = real / "e.sqlite";
    fs::copy_file(s_database, db);
    fs::create_symlink(db, folder / "link.sqlite");
    fs::create_symlink(real, folder / "folder");
    const fs::path odbcIni = folder / "odbc.ini";
    writeText(odbcIni,
        "[omx_e]\nDriver=SQLite3\nDatabase=" + db.string()
            + "\n[omx_piped]\nDriver=SQLite3\nDatabase=" + (folder / "piped.sqlite").string()
            + "\n");
    fs::copy_file(s_database, folder / "piped.sqlite");
    ::mkfifo((folder / "piped.sqlite-journal").c_str(), 0666);
    const bool odbcSqlite = std::system("odbcinst -q -d -n SQLite3 >/dev/null 2>&1") == 0;
    std::vector<std::string> namings
        = { (folder / "link.sqlite").string(), (folder / "folder" / "e.sqlite").string() };
    if (odbcSqlite) {
        namings.push_back("DRIVER={SQLite3};Database=" + (folder / "link.sqlite").string());
        namings.push_back("DSN=omx_e");
        // The engine's own URI names, through the link and the linked folder.
        namings.push_back("DRIVER={SQLite3};Database=file:" + (folder / "link.sqlite").string());
        namings.push_back(
            "DRIVER={SQLite3};Database=file://" + (folder / "folder" / "e.sqlite").string());
    }
    const std::vector<std::string> writers = {
        R"(omxExportToCSV "D" "t" "{F}" "")",
        R"(omxExportToCSV "D" "t" "{F}" "Append=Yes")",
        R"(omxExportToHTML "D" "t" "{F}" "")",
        R"(omxExportToXML "D" "t" "{F}" "")",
    };
    const auto before = snapshot(real);
    std::vector<ScriptRun> runs;
    std::vector<std::string> whats;
    std::vector<fs::path> targets;
    int n = 0;
    for (const auto& naming : namings)
        for (const std::string suffix : { "", "-journal", "-wal", "-shm" })
            for (const auto& writer : writers) {
                const fs::path target = db.string() + suffix;
                const fs::path script = folder / ("run" + std::to_string(++n) + ".tqs");
                writeText(script,
                    "omxShowErrors \"No\"\n"
                    "omxOpenDatabase \"D\" \""
                        + s_database.string()
                        + "\"\n"
                          "omxOpenTable \"D\" \"t\" \"\"\n"
                          "omxOpenDatabase \"E\" \""
                        + naming
                        + "\"\n"
                          "Echo \"open: [omxError]\"\n"
                        + replaceAll(writer, "{F}", target.string())
                        + "\nEcho \"error: [omxError]\"\n");
                runs.push_back(scriptRun(script, folder / ("out" + std::to_string(n) + ".txt")));
                runs.back().env = { { "ODBCINI", odbcIni.string() } };
                whats.push_back(naming + " / " + writer + " onto " + target.string());
                targets.push_back(target);
            }
    if (odbcSqlite) {
        const fs::path script = folder / "piped.tqs";
        writeText(script,
            "omxShowErrors \"No\"\n"
            "omxOpenDatabase \"P\" \"DSN=omx_piped\"\n"
            "Echo \"open: [omxError]\"\n"
            "omxExecSQL \"P\" \"UPDATE t SET name = 'x' WHERE id = 1\" \"\"\n"
            "Echo \"error: [omxError]\"\n");
        runs.push_back(scriptRun(script, folder / "piped.txt"));
        runs.back().env = { { "ODBCINI", odbcIni.string() } };
    }
    runAll(runs);
    for (std::size_t i = 0; i < whats.size(); ++i) {
        const std::string out = readText(runs[i].out);
        const std::string what = whats[i] + ":\n" + out;
        EXPECT_EQ(runs[i].status, 0) << what;
        EXPECT_NE(out.find("open: \n"), std::string::npos) << what;
        const auto at = out.find("error: ");
        ASSERT_NE(at, std::string::npos) << what;
        const std::string error = out.substr(at);
        EXPECT_NE(error.find(targets[i].string()), std::string::npos) << what;
        EXPECT_NE(error.find("the open database '" + db.string() + "'"), std::string::npos) << what;
    }
    EXPECT_EQ(describe(snapshot(real)), describe(before));
    if (odbcSqlite) {
        const std::string out = readText(runs.back().out);
        EXPECT_EQ(runs.back().status, 0) << "a piped journal held the run up:\n" << out;
        EXPECT_NE(out.find((folder / "piped.sqlite-journal").string() + ": Not a regular file"),
            std::string::npos)
            << out;
    }

    // Held against other runs: this process opens the database, and a run
    // that exports onto it is refused, naming it.
    omx::db::Connection held(db.string());
    const fs::path script = folder / "other-run.tqs";
    writeText(script,
        "omxShowErrors \"No\"\n"
        "omxOpenDatabase \"D\" \""
            + s_database.string()
            + "\"\n"
              "omxOpenTable \"D\" \"t\" \"\"\n"
              "omxExportToCSV \"D\" \"t\" \""
            + db.string()
            + "\" \"\"\n"
              "Echo \"replace: [omxError]\"\n"
              "omxExportToCSV \"D\" \"t\" \""
            + db.string()
            + "\" \"Append=Yes\"\n"
              "Echo \"append: [omxError]\"\n");
    std::vector<ScriptRun> other = { scriptRun(script, folder / "other-run.txt") };
    runAll(other);
    const std::string out = readText(other[0].out);
    EXPECT_EQ(other[0].status, 0) << out;
    for (const std::string line : { "replace: ", "append: " }) {
        const auto at = out.find(line);
        ASSERT_NE(at, std::string::npos) << out;
        const std::string error = out.substr(at, out.find('\n', at) - at);
        EXPECT_NE(error.find(db.string()), std::string::npos) << out;
        EXPECT_NE(error.find("in use by another program"), std::string::npos) << out;
    }
    EXPECT_EQ(describe(snapshot(real)), describe(before));
}

// A link another user planted in a sticky folder anyone may write is
// refused wherever it stands in the path (the last name, a folder on the
// way), by every action that reads a file (a database, a CSV import, a blob
// file, a report) as by those that write one, as root and as a plain user;
// the runner's private files stay as they were and nothing is made beside
// them.
TEST_F(FileRule, ALinkPlantedInASharedFolderIsRefusedToEveryReaderAndWriter)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make links of other users and run as another user";
    struct Use {
        std::string line;
        std::string extension;
    };
    const std::vector<Use> uses = {
        { R"(omxOpenDatabase "X" "{F}")", ".sqlite" },
        { R"(omxImportFromCSV "D" "t" "{F}" "")", ".csv" },
        { "SetVar \"[D.t.pic]\" \"{F}\"\nomxSaveEdits \"D\" \"t\"", ".png" },
        { R"(omxPrintReport "" "{F}" "PrintDialog=No;PdfFile={R}/out.pdf")", ".omr" },
        { R"(omxExportToCSV "D" "t" "{F}" "")", ".csv" },
        { R"(omxExportToCSV "D" "t" "{F}" "Append=Yes")", ".csv" },
        { R"(omxExportToHTML "D" "t" "{F}" "")", ".html" },
        { R"(omxPrintReport "" "{R}/r.omr" "PrintDialog=No;PdfFile={F}")", ".pdf" },
    };
    constexpr uid_t kThirdUser = 12345;
    const fs::path base = s_root / "planted";
    fs::create_directories(base);
    ::chmod(s_root.c_str(), 0755);
    ::chmod(base.c_str(), 0755);
    std::vector<ScriptRun> runs;
    std::vector<std::string> whats;
    std::vector<std::pair<fs::path, std::map<std::string, std::string>>> kept;
    int n = 0;
    for (const uid_t runner : { static_cast<uid_t>(0), kNobody }) {
        const uid_t other = runner == 0 ? kNobody : kThirdUser;
        const fs::path folder = base / ("as" + std::to_string(runner));
        const fs::path own = folder / "private";
        const fs::path shared = folder / "shared";
        fs::create_directories(own);
        fs::create_directories(shared);
        ::chmod(shared.c_str(), 01777);
        // The runner's private files the links lead to.
        writeText(own / "secret.csv", "1,secret,\r\n");
        writeText(own / "secret.html", "secret\n");
        writeText(own / "secret.pdf", "secret\n");
        fs::copy_file(s_database, own / "secret.sqlite");
        fs::copy_file(fs::path(OMBREXA_DATA_DIR) / "reports" / "invoices.omr", own / "secret.omr");
        fs::copy_file(
            fs::path(OMBREXA_DATA_DIR) / "images" / "gif" / "chi.gif", own / "secret.png");
        fs::copy_file(s_database, folder / "d.sqlite");
        fs::copy_file(fs::path(OMBREXA_DATA_DIR) / "reports" / "invoices.omr", folder / "r.omr");
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (::lchown(e.path().c_str(), runner, runner) != 0)
                ADD_FAILURE() << "cannot give " << e.path();
        ASSERT_EQ(::chown(folder.c_str(), runner, runner), 0);
        ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
        ::chmod(own.c_str(), 0700);
        const fs::path lastLink = shared / "last";
        const fs::path folderLink = shared / "folder";
        fs::create_symlink(own, folderLink);
        ASSERT_EQ(::lchown(folderLink.c_str(), other, other), 0);
        for (const char* ext : { ".csv", ".html", ".pdf", ".sqlite", ".omr", ".png" }) {
            const fs::path link = lastLink.string() + ext;
            fs::create_symlink(own / (std::string("secret") + ext), link);
            ASSERT_EQ(::lchown(link.c_str(), other, other), 0);
        }
        kept.emplace_back(own, snapshot(own));
        for (const auto& use : uses)
            for (const fs::path& subject : { fs::path(lastLink.string() + use.extension),
                     folderLink / ("secret" + use.extension) }) {
                const fs::path script = folder / ("run" + std::to_string(++n) + ".tqs");
                writeText(script,
                    replaceAll(replaceAll("omxShowErrors \"No\"\n"
                                          "omxOpenDatabase \"D\" \"{R}/d.sqlite\"\n"
                                          "omxOpenTable \"D\" \"t\" \"\"\n"
                                          "Echo \"table: [omxError]\"\n"
                                       + use.line + "\nEcho \"error: [omxError]\"\n",
                                   "{F}", subject.string()),
                        "{R}", folder.string()));
                ::chown(script.c_str(), runner, runner);
                runs.push_back(
                    scriptRun(script, folder / ("out" + std::to_string(n) + ".txt"), runner));
                if (runner == 0)
                    runs.back().uid = static_cast<uid_t>(-1);
                whats.push_back((runner == 0 ? "as root: " : "as a plain user: ") + use.line
                    + " on " + subject.string());
            }
    }
    runAll(runs);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string out = readText(runs[i].out);
        const std::string what = whats[i] + ":\n" + out;
        EXPECT_EQ(runs[i].status, 0) << what;
        EXPECT_EQ(out.rfind("table: \n", 0), 0u) << what;
        EXPECT_NE(out.find("a link that another user made in a shared folder"), std::string::npos)
            << what;
    }
    for (const auto& [own, snap] : kept)
        EXPECT_EQ(describe(snapshot(own)), describe(snap)) << own;
}

// A blob field's variable set to a name without a folder reads the file
// from [PubDir] (the script's folder), whatever folder tqhost runs in; a
// name that names no file is an error naming it, and the field is kept.
TEST_F(FileRule, ABlobVariableNamesAFileInThePublicationFolder)
{
    const fs::path folder = s_root / "blob-pubdir";
    fs::create_directories(folder / "elsewhere");
    fs::copy_file(s_database, folder / "d.sqlite");
    const std::string picture = readText(fs::path(OMBREXA_DATA_DIR) / "images" / "gif" / "chi.gif");
    writeText(folder / "cover.gif", picture);
    writeText(folder / "run.tqs",
        "omxShowErrors \"No\"\n"
        "omxOpenDatabase \"D\" \"[PubDir]d.sqlite\"\n"
        "omxOpenTable \"D\" \"t\" \"\"\n"
        "SetVar \"[D.t.pic]\" \"cover.gif\"\n"
        "omxSaveEdits \"D\" \"t\"\n"
        "Echo \"saved: [omxError]\"\n"
        "omxNext \"D\" \"t\"\n"
        "SetVar \"[D.t.pic]\" \"missing.gif\"\n"
        "omxSaveEdits \"D\" \"t\"\n"
        "Echo \"missing: [omxError]\"\n");
    const std::string tqhost = std::string(OMBREXA_BIN_DIR) + "/tqhost";
    const std::string out = (folder / "out.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(o, 2);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (::chdir((folder / "elsewhere").c_str()) != 0)
            ::_exit(126);
        ::execl(tqhost.c_str(), tqhost.c_str(), (folder / "run.tqs").c_str(),
            static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_EQ(waitRun(pid), 0);
    const std::string text = readText(out);
    EXPECT_NE(text.find("saved: \n"), std::string::npos) << text;
    const auto at = text.find("missing: ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find((folder / "missing.gif").string(), at), std::string::npos) << text;
    omx::db::Connection c((folder / "d.sqlite").string());
    const auto first = c.scalar("SELECT pic FROM t WHERE id = 1");
    ASSERT_EQ(first.kind(), omx::db::Value::Kind::Blob) << "the picture was not stored";
    const auto& blob = first.blobRef();
    const std::string stored(blob.begin(), blob.end());
    EXPECT_TRUE(stored.size() > picture.size() && stored.compare(0, picture.size(), picture) == 0)
        << "stored " << stored.size() << " bytes";
    // The second record's picture stays.
    EXPECT_EQ(c.scalar("SELECT length(pic) FROM t WHERE id = 2").asInteger(),
        static_cast<std::int64_t>(3 * kSizeLimit));
}

// Every door in the code through which a file is written, made, copied,
// renamed or removed, and how it is held to the rule. The doors are found
// by a search of the source (comments left out): whole-file and append
// writers, opens for writing, files and folders made (temporary ones
// included), copies, renames, pictures saved, every deleter, the database
// engine's opens and the SQL that makes it write a file of its own choosing
// (ATTACH, VACUUM INTO). Each file is listed with the number of doors it
// holds: a new door, in a new file or a listed one, fails the test until it
// is routed through the rule and counted here; so does a door that went.
std::string withoutComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    bool inBlock = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (inBlock) {
            if (c == '*' && next == '/') {
                inBlock = false;
                ++i;
            } else if (c == '\n') {
                out += c;
            }
            continue;
        }
        if (inString) {
            out += c;
            if (c == '\\' && next != '\0') {
                out += next;
                ++i;
            } else if (c == '"' || c == '\n') {
                inString = false;
            }
            continue;
        }
        if (c == '/' && next == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            out += '\n';
            continue;
        }
        if (c == '/' && next == '*') {
            inBlock = true;
            ++i;
            continue;
        }
        if (c == '"' && !(i > 0 && text[i - 1] == '\''))
            inString = true;
        out += c;
    }
    return out;
}

const std::regex& writerDoors()
{
    static const std::regex doors(
        // Whole files, appends and opens for writing.
        R"(writeFileAtomic\(|ReplacementFile\b|AppendFile\b|O_CREAT|O_WRONLY|O_RDWR|O_TMPFILE|)"
        R"(ofstream|fopen\(|Mode::Create|Mode::ReadWrite|QSaveFile|)"
        R"(QIODevice::(WriteOnly|ReadWrite|Append)|)"
        // Files and folders made, copied, renamed; pictures saved.
        R"(mk[os]?temps?\(|mkdtemp\(|tmpfile\(|copy_file|filesystem::copy\b|fs::copy\b|)"
        R"(\brename(at)?\(|create_director(y|ies)|\bmkdir\(|\.save\([^)]|)"
        // The database engine, and the SQL that makes it write a file.
        R"(sqlite3_open|\bxOpen\b|\bATTACH\b|VACUUM\s+INTO|)"
        // Every deleter.
        R"(filesystem::remove|fs::remove|\bunlink(at)?\(|std::remove\(|[^\w:>]::remove\(|)"
        R"(removeLeftCopies|removeLeftTemporaries|removeFile\(|QFile::remove|QDir::remove|)"
        R"(removeRecursively|\brmdir\(|)"
        // Names linked, permissions and owners changed.
        R"([^\w>]::(sym)?link(at)?\(|create_hard_link|create_(directory_)?symlink|)"
        R"(\bf?chmod\(|\b[lf]?chown\(|filesystem::permissions)");
    return doors;
}

std::map<std::string, int> writerDoorsIn(const fs::path& source)
{
    std::map<std::string, int> found;
    for (const char* dir : { "base", "db", "plugin", "report", "gui", "controls", "host",
             "designer", "action_editor", "imaging" })
        for (const auto& e : fs::recursive_directory_iterator(source / dir)) {
            const auto ext = e.path().extension();
            if (ext != ".cpp" && ext != ".h")
                continue;
            const std::string text = withoutComments(readText(e.path()));
            const auto n
                = std::distance(std::sregex_iterator(text.begin(), text.end(), writerDoors()),
                    std::sregex_iterator());
            if (n > 0)
                found[fs::relative(e.path(), source).string()] = static_cast<int>(n);
        }
    return found;
}

struct WriterFile {
    int doors;
    std::string how;
};

TEST(FileRuleWriters, EveryWriterInTheCodeIsListed)
{
    const std::map<std::string, WriterFile> writers = {
        { "action_editor/connection_history.cpp", { 1, "the editor's history: writeFileAtomic" } },
        { "action_editor/sql_editor_frame.cpp", { 1, "the editor's SQL files: writeFileAtomic" } },
        { "base/byte_stream.cpp",
            { 47, "the rule: ReplacementFile, AppendFile, FileInUse, their temporary files" } },
        { "base/byte_stream.h", { 20, "the rule" } },
        { "base/data_protection.cpp",
            { 5,
                "the key made exclusively (mkstemp, linked, never replacing), its folder "
                "private" } },
        { "base/settings_store.cpp", { 7, "settings: writeFileAtomic; a private lock file" } },
        { "base/temp_files.cpp",
            { 6, "private temporary files and folders made exclusively (0600, 0700), removed" } },
        { "controls/db_export.cpp", { 1, "HTML and XML exports: writeFileAtomic" } },
        { "db/connection_string.cpp",
            { 1, "a database's header read through the engine's layer, read-only" } },
        { "db/database_file.cpp",
            { 7, "a new database made exclusively; compaction through the read-ahead layer" } },
        { "db/sqlite_backend.cpp",
            { 1, "the open database through the read-ahead layer, read-only when read-only" } },
        { "db/sqlite_readahead.cpp",
            { 2,
                "every file the engine opens (ATTACH and VACUUM INTO included): the layer's "
                "rules" } },
        { "gui/print_pdf.cpp", { 5, "PDF files: ReplacementFile, its temporary file by name" } },
        { "gui/print_pdf.h", { 2, "PDF files" } },
        { "host/gui_pages.cpp", { 6, "screenshots and page pictures: writeFileAtomic" } },
        { "host/plugin_library.cpp",
            { 3, "the plug-in library copied into a private folder (mkdtemp), removed" } },
        { "plugin/core/database/ado_table_form.cpp",
            { 1, "blob files in the table's private folder removed" } },
        { "plugin/core/database/table_csv.cpp",
            { 2, "CSV exports: ReplacementFile or AppendFile" } },
        { "plugin/core/database/table_csv.h", { 2, "CSV exports" } },
        { "plugin/core/database/table_record_vars.cpp",
            { 4, "blob files in the table's private folder removed" } },
        { "report/read_blob_picture.cpp", { 1, "blobs and pictures: writeFileAtomic" } },
        { "report/report_file.cpp", { 1, "the designer's reports: writeFileAtomic" } },
        { "report/text_utils.cpp", { 2, "private temporary files made exclusively" } },
    };
    const auto found = writerDoorsIn(fs::path(OMBREXA_SOURCE_DIR));
    for (const auto& [file, n] : found) {
        const auto it = writers.find(file);
        if (it == writers.end())
            ADD_FAILURE() << file << " writes or removes files (" << n
                          << " doors) but is not listed";
        else
            EXPECT_EQ(n, it->second.doors)
                << file << " (" << it->second.how << "): a door was added or removed";
    }
    for (const auto& [file, w] : writers)
        EXPECT_TRUE(found.count(file)) << file << " is listed (" << w.how << ") but writes nothing";
}

// The search finds each kind of door, and a door planted in a file of its
// own, or added to a listed one, is seen.
TEST(FileRuleWriters, TheSearchFindsEveryKindOfDoor)
{
    const std::vector<std::string> doors = {
        "writeFileAtomic(path, bytes);",
        "std::ofstream out(name);",
        "fd = ::open(p, O_WRONLY | O_TRUNC);",
        "std::filesystem::remove(path, ec);",
        "fs::remove_all(folder, ec);",
        "::unlink(name.c_str());",
        "removeLeftCopies(path);",
        "fs::copy_file(from, to, ec);",
        "image.save(fileName, \"PNG\");",
        "mkdtemp(pattern.data());",
        "exec(db, \"ATTACH DATABASE ? AS side\");",
        "exec(db, \"VACUUM INTO ?\");",
        "::rename(from, to);",
    };
    for (const auto& door : doors)
        EXPECT_TRUE(std::regex_search(withoutComments(door), writerDoors())) << door;
    // Neither a comment nor a painter's state is a door.
    for (const std::string quiet :
        { "// std::filesystem::remove(path)", "painter.save();", "/* VACUUM INTO */ int x;" })
        EXPECT_FALSE(std::regex_search(withoutComments(quiet), writerDoors())) << quiet;

    auto dir = fs::temp_directory_path() / ("omx-doors-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "base");
    for (const char* other : { "db", "plugin", "report", "gui", "controls", "host", "designer",
             "action_editor", "imaging" })
        fs::create_directories(dir / other);
    writeText(dir / "base" / "planted.cpp", "void f() { std::filesystem::remove(\"x\"); }\n");
    const auto found = writerDoorsIn(dir);
    EXPECT_EQ(found.count("base/planted.cpp"), 1u);
    fs::remove_all(dir);
}

// The programs' own file arguments: tqhost's script, plug-in library and
// screenshot. Each refuses a path that names no regular file, naming it,
// without waiting on it, and leaves it as it was.
TEST_F(FileRule, ProgramArgumentsRefuseWhatIsNoRegularFile)
{
    struct ProgramUse {
        std::string what;
        bool writes;
        std::string extension;
        std::vector<std::string> args; // {F} is the file, {S} a usable script
    };
    const std::vector<ProgramUse> uses = {
        { "tqhost SCRIPT", false, ".tqs", { "{F}" } },
        { "tqhost --plugin", false, ".tqr", { "--plugin", "{F}", "{S}" } },
        { "tqhost --gui --screenshot", true, ".png", { "--gui", "--screenshot", "{F}", "{S}" } },
    };
    const Situation situations[]
        = { Situation::Pipe, Situation::Device, Situation::Folder, Situation::SymLink };
    const std::string tqhost = std::string(OMBREXA_BIN_DIR) + "/tqhost";
    int n = 0;
    for (const auto& use : uses)
        for (const Situation situation : situations) {
            const fs::path folder = s_root / ("program" + std::to_string(++n));
            const fs::path work = folder / "work";
            fs::create_directories(work);
            writeText(folder / "s.tqs", "Rectangle \"R\" 0 0 40 30\nEcho \"ran\"\n");
            const fs::path subject = work / ("subject" + use.extension);
            switch (situation) {
            case Situation::Pipe:
                ::mkfifo(subject.c_str(), 0666);
                break;
            case Situation::Device:
                if (!use.writes)
                    fs::create_symlink("/dev/zero", subject);
                else if (::geteuid() != 0
                    || ::mknod(subject.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                    fs::create_symlink("/dev/null", subject);
                break;
            case Situation::Folder:
                fs::create_directory(subject);
                writeText(subject / "inside.txt", "kept\n");
                break;
            default:
                ::mkfifo((work / "pipe").c_str(), 0666);
                fs::create_symlink("pipe", subject);
                break;
            }
            const auto before = snapshot(work);
            std::vector<std::string> args = { tqhost };
            for (const auto& a : use.args)
                args.push_back(replaceAll(
                    replaceAll(a, "{F}", subject.string()), "{S}", (folder / "s.tqs").string()));
            const std::string err = (folder / "err.txt").string();
            const auto started = std::chrono::steady_clock::now();
            const pid_t pid = ::fork();
            if (pid == 0) {
                const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::dup2(e, 1);
                ::dup2(e, 2);
                ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
                std::vector<char*> argv;
                for (auto& a : args)
                    argv.push_back(a.data());
                argv.push_back(nullptr);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
            int status = 0;
            bool ended = false;
            while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid)
                && std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!ended) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
            const std::string output = readText(err);
            const std::string what
                = use.what + " with a " + situationName(situation) + ":\n" + output;
            EXPECT_TRUE(ended) << what << "did not end";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0)
                << what << "ended as if all went well";
            EXPECT_NE(output.find(subject.string()), std::string::npos) << what;
            EXPECT_NE(output.find("Not a regular file"), std::string::npos) << what;
            EXPECT_EQ(describe(snapshot(work)), describe(before)) << what;
        }
}

} // namespace
