// The packer adapters run on their own: the argument vectors they give the
// real tools (stand-in tools on PATH record them), round trips through the
// real packers, archives refused whole (members that lead out, links,
// damage), the kernel's confinement of the tools, the listing layout,
// archives that are none or cannot be read, and a target drive that fills up.
#include <gtest/gtest.h>

#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_files.h"
#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1;
    std::string output;
};

// Runs argv (looked up on PATH) in dir with the given PATH ("" = ours),
// standard output and error captured, standard input empty.
Ran run(const std::vector<std::string>& argv, const std::string& dir, const std::string& path = "",
        const std::string& tmpdir = "")
{
    // One pipe serves both streams, so the output interleaves in the order it was written.
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        // An empty path leaves the inherited PATH unchanged, and an empty tmpdir does the same for
        // TMPDIR.
        if (!path.empty())
            setenv("PATH", path.c_str(), 1);
        if (!tmpdir.empty())
            setenv("TMPDIR", tmpdir.c_str(), 1);
        // 126 means the folder could not be entered and 127 means exec failed; either way the
        // child never runs the caller's code after the fork.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        // execvp needs a null-terminated array of char*. The const_cast is only there to satisfy
        // its signature, and the strings outlive the exec call.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent must close its write end. Otherwise the pipe stays open and read never sees
    // end-of-file.
    close(out[1]);
    Ran r;
    char buf[4096];
    ssize_t n;
    // Reading stops at end-of-file, which comes only once every process holding the write end has
    // closed it, grandchildren included.
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        r.output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal yields -1, the same as a failed pipe.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string adapter(const std::string& name) { return std::string(QM_BIN_DIR) + "/" + name; }

// A folder for PATH with the real lister (the stand-ins go beside it).
void make_bin(const std::string& bin)
{
    fs::create_directories(bin);
    // The real lsar is linked in, so even a PATH limited to this folder can still list archives.
    fs::create_symlink("/usr/bin/lsar", bin + "/lsar");
}

// A stand-in tool: records its name, arguments and working folder in
// calls.txt where it runs, then runs the shell lines given.
void stand_in(const std::string& bin, const std::string& tool, const std::string& then = "")
{
    const std::string p = bin + "/" + tool;
    // For example, a call as "unar -q x" in /w appends "unar\n[-q]\n[x]\nin /w\n" to calls.txt in
    // its working folder and then runs the extra lines.
    write_file(p, "#!/bin/sh\n{ echo \"" + tool + "\"; for a in \"$@\"; do echo \"[$a]\"; done; "
                  "echo \"in $(pwd)\"; } >> calls.txt\n" + then);
    // Full owner rights make the script executable.
    fs::permissions(p, fs::perms::owner_all);
}

// Whether the kernel confines the tools.
bool kernel_confines()
{
    // With a null ruleset and this flag, the call returns the Landlock ABI version, so any
    // positive value means the kernel can confine the tools.
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
}

// Every entry below root: "F:" and the bytes, "D", or "L:" and the link's target.
std::map<std::string, std::string> tree(const std::string& root)
{
    std::map<std::string, std::string> t;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).string();
        // Links are checked first because is_directory follows them, which would record a link to
        // a folder as "D".
        if (it->is_symlink())
            t[rel] = "L:" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            t[rel] = "D";
        else
            t[rel] = "F:" + read_file(it->path().string());
    }
    return t;
}

// Every byte value, so that no text translation goes unnoticed.
std::string all_bytes()
{
    // Three runs of 0 to 255 plus "\r\n\n\r" give 772 bytes, so any CR/LF translation changes both
    // the content and the length.
    std::string s;
    for (int k = 0; k < 3; k++)
        for (int b = 0; b < 256; b++)
            s += static_cast<char>(b);
    return s + "\r\n\n\r";
}

// Data no packer can shrink.
std::string noise(size_t n)
{
    std::string s;
    // This is a xorshift32 generator (shifts 13, 17, 5) with a fixed seed, so the data is the same
    // on every run; each step keeps the low byte.
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < n; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s += static_cast<char>(x & 0xFF);
    }
    return s;
}

struct PackerAdapters : ::testing::Test {
    TempDir dir;
    // src is initialised after dir because of the order the members are declared in, so dir.file
    // is ready when src needs it.
    std::string src = dir.file("src");

    void put(const std::string& rel, const std::string& data) const
    {
        // Parent folders are created first, so put works for any depth of path.
        fs::create_directories(fs::path(dir.file(rel)).parent_path());
        write_file(dir.file(rel), data);
    }
    // src: a file, a folder with a long name and blanks, a binary file, an
    // empty folder and a link.
    void make_source() const
    {
        put("src/top.txt", "top\n");
        put("src/DOCS/a.txt", "alpha");
        put("src/DOCS/SUB/bin.dat", all_bytes());
        fs::create_directories(src + "/DOCS/EMPTY");
        put("src/Long Folder/x y.txt", "long");
        // The link target is relative, so it resolves to DOCS/a.txt, inside the tree.
        fs::create_symlink("a.txt", src + "/DOCS/to-a");
    }
};

}  // namespace

TEST_F(PackerAdapters, ZipRoundTripKeepsFoldersAndBytes)
{
    make_source();
    // ZIP stores no links here, so the link is removed to let the extracted tree match src
    // exactly.
    fs::remove(src + "/DOCS/to-a");
    const std::string zip = dir.file("out/T.ZIP");
    fs::create_directories(dir.file("out"));
    // A file by its host path, folders as the program passes them: by host
    // path, by 8.3 alias, each also as NAME\*.*.
    ASSERT_EQ(run({adapter("qmzip"), zip, src + "/top.txt"}, src).status, 0);
    // Each folder is passed twice, once by its name and once as a DOS NAME\*.* pattern, and the
    // archive must still hold each member only once.
    Ran r = run({adapter("qmzip"), "-P", "-r", zip, src + "/DOCS", "DOCS\\*.*"}, src);
    ASSERT_EQ(r.status, 0) << r.output;
    r = run({adapter("qmzip"), "-P", "-r", zip, "LONGFO~1", "LONGFO~1\\*.*"}, src);
    ASSERT_EQ(r.status, 0) << r.output;

    // Listing names every member; extraction makes the missing target.
    r = run({adapter("qmunzip"), "-v", zip}, dir.path);
    EXPECT_NE(r.output.find("DOCS/SUB/bin.dat"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Long Folder/x y.txt"), std::string::npos) << r.output;
    r = run({adapter("qmunzip"), "-d", "-o", zip, dir.file("new/place")}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    // The comparison includes the empty DOCS/EMPTY, so the ZIP round trip keeps empty folders too.
    EXPECT_EQ(tree(dir.file("new/place")), tree(src));

    // Without -d the files land side by side.
    r = run({adapter("qmunzip"), "-o", zip, dir.file("flat")}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file(dir.file("flat/bin.dat")), all_bytes());
    EXPECT_EQ(read_file(dir.file("flat/x y.txt")), "long");
    // Without -d the folders themselves are not created, only their files.
    EXPECT_FALSE(fs::exists(dir.file("flat/DOCS")));
}

TEST_F(PackerAdapters, ArjRoundTripFromADosList)
{
    make_source();
    fs::remove(src + "/DOCS/to-a");
    fs::create_directories(dir.file("tmp"));
    // The list as the program writes it: 8.3 names, backslashes, CR LF.
    put("list", "TOP.TXT\r\nDOCS\\A.TXT\r\nDOCS\\SUB\\BIN.DAT\r\nLONGFO~1\\XY~1.TXT\r\nGONE.TXT\r\n");
    const std::string arj = dir.file("out/T.ARJ");
    fs::create_directories(dir.file("out"));
    // The "!" marks a list file. TMPDIR points into tmp, so the translated list is written there,
    // and the missing GONE.TXT is reported and skipped.
    Ran r = run({adapter("qmarj"), "a", "-y", arj, "!" + dir.file("list")}, src, "", dir.file("tmp"));
    EXPECT_NE(r.output.find("left out GONE.TXT"), std::string::npos) << r.output;
    // The translated list is gone afterwards.
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));

    r = run({adapter("qmarj"), "l", arj}, dir.path);
    EXPECT_NE(r.output.find("bin.dat"), std::string::npos) << r.output;
    r = run({adapter("qmarj"), "x", "-v", "-y", arj, dir.file("back")}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    // A list names files only, so the empty folder stays behind.
    auto expected = tree(src);
    // Only DOCS/EMPTY is expected to be missing; the link was already removed.
    expected.erase("DOCS/EMPTY");
    EXPECT_EQ(tree(dir.file("back")), expected);
}

TEST_F(PackerAdapters, ExistingEntriesAreReplacedOnlyWhenAskedAndNeverThroughLinks)
{
    // The members are a file to replace, a file where a folder already exists, and a file that
    // would go through a link.
    put("arc.zip", zip_archive({{"a.txt", "new"}, {"sub", "a file now"}, {"lnk/x.txt", "x"}}));
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        const std::string t = dir.file(overwrite ? "t1" : "t0");
        // put takes a path relative to dir, so the target's folder name is used, not its full
        // path.
        put(fs::path(t).filename().string() + "/a.txt", "old");
        fs::create_directories(t + "/sub");
        fs::create_directories(dir.file("elsewhere"));
        fs::create_symlink(dir.file("elsewhere"), t + "/lnk");
        std::vector<std::string> args = {adapter("qmunzip"), "-d"};
        if (overwrite)
            args.push_back("-o");
        args.insert(args.end(), {dir.file("arc.zip"), t});
        Ran r = run(args, dir.path);
        EXPECT_EQ(read_file(t + "/a.txt"), overwrite ? "new" : "old");
        // symlink_status makes sure sub is still a real folder, not replaced by a file or a link.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(t + "/sub")));
        // Nothing was written through lnk into the folder it points to.
        EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
        EXPECT_NE(r.output.find("left out sub"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("left out lnk"), std::string::npos) << r.output;
        // No staging folder with the .qm-extract prefix is left in the target.
        for (const auto& e : fs::directory_iterator(t))
            EXPECT_NE(e.path().filename().string().rfind(".qm-extract", 0), 0u) << e.path();
    }
}

TEST_F(PackerAdapters, HostileOrDamagedArchivesAreRefusedWhole)
{
    // Each archive holds a fine member first; the refusal names the first
    // entry that is refused, and neither the target nor anything beside it
    // changes. Every run has a time limit: no archive may make a tool hang.
    const std::string outside = dir.file("outside");
    const std::string abs = outside + "/abs.txt";
    using Maker = std::string (*)(const std::vector<ArchiveMember>&);
    struct Format {
        const char* ext;
        Maker make;
        std::vector<std::string> command;   // the archive and the target follow
    };
    const std::vector<Format> formats = {
        {"zip", zip_archive, {"qmunzip", "-d", "-o"}},
        {"arj", arj_archive, {"qmarj", "x", "-y"}},
        {"lzh", lha_archive, {"qmlha", "xf"}},
        {"rar", rar4_archive, {"qmrar", "x", "-y"}},
        {"rar", rar5_archive, {"qmrar", "x", "-y"}},
    };
    struct Case {
        const char* what;
        ArchiveMember bad;
        std::string entry;   // as the message names it (an ARJ name has '/' for '\\')
        const char* says;
    };
    const std::vector<Case> cases = {
        {"up", {"../up.txt", "up"}, "its entry ../up.txt ", "leads out of its folder"},
        {"deep", {"sub/../../../evil.txt", "evil"}, "its entry sub/../../../evil.txt ",
         "leads out of its folder"},
        {"backslash", {"..\\..\\x.txt", "x"}, "its entry ..", "leads out of its folder"},
        {"absolute", {abs, "abs"}, "its entry " + abs + " ", "has an absolute name"},
        // LHA names a link "lnk|target".
        {"link", {"lnk", outside, true}, "its entry lnk", "is a link"},
        {"pipe", {"fifo", "", false, 010644}, "its entry fifo ", "is a pipe"},
        {"device", {"dev", "", false, 020644}, "its entry dev ", "is a device"},
    };
    for (size_t f = 0; f < formats.size(); f++) {
        const Format& fmt = formats[f];
        for (const Case& c : cases) {
            // ARJ has no link entries; pipes and devices are written in ZIP and RAR 4.
            const bool zip_or_rar4 = fmt.make == zip_archive || fmt.make == rar4_archive;
            // These pairs are skipped because the archive format cannot hold that kind of entry.
            if ((c.bad.link && std::string(fmt.ext) == "arj") || (c.bad.mode != 0 && !zip_or_rar4))
                continue;
            // The format index is part of the name, so the two RAR formats get different files,
            // for example up3.rar and up4.rar.
            const std::string name = std::string(c.what) + std::to_string(f) + "." + fmt.ext;
            SCOPED_TRACE(name);
            fs::create_directories(outside);
            // The fine member comes first, so refusing the whole archive means even it must not
            // appear.
            put(name, fmt.make({{"fine.txt", "fine"}, c.bad}));
            const std::string target = dir.file("t-" + name);
            put("t-" + name + "/keep.txt", "keep");
            // The snapshot covers all of dir, including outside, the archives and other targets,
            // so a write anywhere shows up.
            const auto before = tree(dir.path);
            // timeout ends a hanging tool with status 124, which tells a hang apart from the
            // expected refusal status 1.
            std::vector<std::string> args = {"timeout", "30", adapter(fmt.command[0])};
            args.insert(args.end(), fmt.command.begin() + 1, fmt.command.end());
            args.push_back(dir.file(name));
            args.push_back(target);
            Ran r = run(args, dir.path);
            EXPECT_EQ(r.status, 1) << r.output;   // 124: the time ran out
            EXPECT_NE(r.output.find("refused " + name + ": " + c.entry), std::string::npos) << r.output;
            EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("nothing was extracted"), std::string::npos) << r.output;
            EXPECT_EQ(tree(dir.path), before) << r.output;
        }
    }

    // Damage: a flipped byte in stored data, an archive cut short.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"flip.zip", with_flipped_byte(zip_archive({{"a.txt", "abcdef"}}), "abcdef")},
        {"flip.arj", with_flipped_byte(arj_archive({{"a.txt", "abcdef"}}), "abcdef")},
        {"flip.lzh", with_flipped_byte(lha_archive({{"a.txt", "abcdef"}}), "abcdef")},
        {"flip4.rar", with_flipped_byte(rar4_archive({{"a.txt", "abcdef"}}), "abcdef")},
        {"flip5.rar", with_flipped_byte(rar5_archive({{"a.txt", "abcdef"}}), "abcdef")},
        {"cut.zip", zip_archive({{"a.txt", "abcdef"}, {"b.txt", "ghijkl"}}).substr(0, 60)},
        {"cut5.rar", rar5_archive({{"a.txt", "abcdef"}}).substr(0, 40)},
    };
    // Each damaged archive is extracted over a target that already holds keep.txt, and the
    // adapter's command is chosen from the extension.
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        put(name, bytes);
        const std::string target = dir.file("t-" + name);
        put("t-" + name + "/keep.txt", "keep");
        // The extension is what follows the first dot: "flip4.rar" gives "rar".
        const std::string ext = name.substr(name.find('.') + 1);
        const std::vector<std::string> command =
            ext == "zip"   ? std::vector<std::string>{"qmunzip", "-d", "-o"}
            : ext == "arj" ? std::vector<std::string>{"qmarj", "x", "-y"}
            : ext == "lzh" ? std::vector<std::string>{"qmlha", "xf"}
                           : std::vector<std::string>{"qmrar", "x", "-y"};
        std::vector<std::string> args = {"timeout", "30", adapter(command[0])};
        args.insert(args.end(), command.begin() + 1, command.end());
        args.insert(args.end(), {dir.file(name), target});
        Ran r = run(args, dir.path);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(r.output.find(name + " is damaged") != std::string::npos ||
                    r.output.find(name + " cannot be read") != std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("nothing was extracted"), std::string::npos) << r.output;
        // The target holds only its old keep.txt, so nothing partial was left behind.
        EXPECT_EQ(tree(target), (std::map<std::string, std::string>{{"keep.txt", "F:keep"}}));
    }
}

TEST_F(PackerAdapters, EveryFormatExtractsWithAndWithoutFolders)
{
    const std::vector<ArchiveMember> members = {
        {"top.txt", "top"}, {"DOCS/SUB/bin.dat", all_bytes()}, {"Long Folder/x y.txt", "long"}};
    struct Case {
        std::string name, bytes;
        std::vector<std::string> with_folders, flat;   // the archive and the target follow
    };
    const std::vector<Case> cases = {
        {"a.zip", zip_archive(members), {"qmunzip", "-d"}, {"qmunzip"}},
        {"a.arj", arj_archive(members), {"qmarj", "x"}, {"qmarj", "e"}},
        {"a.lzh", lha_archive(members), {"qmlha", "x"}, {"qmlha", "xi"}},
        // Two RAR archives whose names differ in a number are no volumes of one.
        {"a4.rar", rar4_archive(members), {"qmrar", "x"}, {"qmrar", "e"}},
        {"a5.rar", rar5_archive(members), {"qmrar", "x"}, {"qmrar", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.name, c.bytes);
        // Each archive is extracted twice, once keeping its folders and once flat, into separate
        // targets.
        for (bool flat : {false, true}) {
            std::vector<std::string> args = flat ? c.flat : c.with_folders;
            // The adapter name is replaced by its full path, and the archive and the target are
            // added after it.
            args[0] = adapter(args[0]);
            const std::string t = dir.file(c.name + (flat ? "-flat" : "-tree"));
            args.insert(args.end(), {dir.file(c.name), t});
            Ran r = run(args, dir.path);
            ASSERT_EQ(r.status, 0) << r.output;
            const std::map<std::string, std::string> expected =
                flat ? std::map<std::string, std::string>{{"top.txt", "F:top"},
                                                          {"bin.dat", "F:" + all_bytes()},
                                                          {"x y.txt", "F:long"}}
                     : std::map<std::string, std::string>{{"top.txt", "F:top"},
                                                          {"DOCS", "D"},
                                                          {"DOCS/SUB", "D"},
                                                          {"DOCS/SUB/bin.dat", "F:" + all_bytes()},
                                                          {"Long Folder", "D"},
                                                          {"Long Folder/x y.txt", "F:long"}};
            // A flat extraction keeps only the file names. With folders, each folder level appears
            // as its own "D" entry.
            EXPECT_EQ(tree(t), expected) << r.output;
        }
    }
}

TEST_F(PackerAdapters, ToolsCannotWriteOutsideTheirFolder)
{
    // Without Landlock this test has nothing to check, so it is skipped.
    if (!kernel_confines())
        GTEST_SKIP() << "this kernel has no Landlock: only the name check protects extraction";
    // Stand-ins that write where they stand and try a file outside.
    const std::string bin = dir.file("bin"), outside = dir.file("outside");
    make_bin(bin);
    fs::create_directories(outside);
    // ESCAPED is printed only if writing outside succeeded. inside.txt is then written in the
    // tool's working folder.
    const std::string escape = "echo escaped > " + outside + "/escaped && echo ESCAPED >&2\necho in > inside.txt\n";
    for (const char* tool : {"unar", "zip", "arj"})
        stand_in(bin, tool, escape);
    put("work/a.zip", zip_archive({{"a.txt", "a"}}));
    put("work/a.arj", arj_archive({{"a.txt", "a"}}));
    put("work/f.txt", "f");
    put("list", "F.TXT\r\n");
    const std::string w = dir.file("work");
    const std::vector<std::vector<std::string>> commands = {
        {"qmunzip", "-d", "a.zip", "T"},
        {"qmarj", "x", "a.arj", "T"},
        {"qmzip", "new.zip", "f.txt"},
        {"qmarj", "a", "new.arj", "!" + dir.file("list")},
    };
    // args is a copy, so the path can be filled in without changing commands.
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        args[0] = adapter(args[0]);
        Ran r = run(args, w, bin);
        EXPECT_FALSE(fs::exists(outside + "/escaped")) << r.output;
        EXPECT_EQ(r.output.find("ESCAPED"), std::string::npos) << r.output;
    }
    // What they wrote in their own folders arrived: in the target, beside the archive.
    EXPECT_EQ(read_file(w + "/T/inside.txt"), "in\n");
    // Packing runs in the working folder, so the file written there arrived beside the archive.
    EXPECT_EQ(read_file(w + "/inside.txt"), "in\n");
}

TEST_F(PackerAdapters, ListingHasOneLayoutForEveryFormat)
{
    // C: is the test folder; the archive lies in a folder with a long name.
    const std::vector<ArchiveMember> members = {
        {"short.txt", "hello"},
        {"a folder with a long name/and a file with an even longer name.txt", std::string(1000, 'x')},
    };
    struct Case {
        std::string name, bytes;
        std::vector<std::string> command;
        const char* checksum;   // of "hello": CRC-32, or CRC-16 for LHA
    };
    const std::vector<Case> cases = {
        {"ARC.ZIP", zip_archive(members), {"qmunzip", "-v"}, "3610A686"},
        {"ARC.ARJ", arj_archive(members), {"qmarj", "l"}, "3610A686"},
        {"ARC.LZH", lha_archive(members), {"qmlha", "l"}, "    34D2"},
        {"ARC.RAR", rar5_archive(members), {"qmrar", "l"}, "3610A686"},
    };
    // C: maps to the test folder, so the listing header shows the archive path under C: instead of
    // the host path. Both variables are set here so the children inherit them, and they are
    // removed at the end.
    setenv("QM_DRIVES", ("C=" + dir.path + "\n").c_str(), 1);
    setenv("QM_PROGRAM_DIR", QM_BIN_DIR, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("Long Folder/" + c.name, c.bytes);
        std::vector<std::string> args = c.command;
        args[0] = adapter(args[0]);
        args.push_back(dir.file("Long Folder/" + c.name));
        Ran r = run(args, dir.path);
        EXPECT_EQ(r.status, 0) << r.output;
        // rfind with position 0 tests for a prefix, so the output must begin with this header.
        EXPECT_EQ(r.output.rfind("Archive: C:\\LONGFO~1\\" + c.name + "\n\n", 0), 0u) << r.output;
        // Each row shows the name, the size, the packed size, the ratio, the date and time, and
        // the checksum. A name too long for the row gets a line of its own.
        const std::string expected_rows =
            "short.txt                        5          5    0%  12/4/25 00:00 " + std::string(c.checksum) +
            "\na folder with a long name/and a file with an even longer name.txt\n"
            "                              1000       1000    0%  12/4/25 00:00 ";
        EXPECT_NE(r.output.find(expected_rows), std::string::npos) << r.output;
        // The total is 5 + 1000 = 1005 bytes for the two files.
        EXPECT_NE(r.output.find("     2 files                  1005       1005    0%\n"), std::string::npos)
            << r.output;
        std::istringstream lines(r.output);
        // No line is longer than 79 characters.
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 79u) << line;
        // The host path never appears in the output.
        EXPECT_EQ(r.output.find(dir.path), std::string::npos) << r.output;
    }
    unsetenv("QM_DRIVES");
    unsetenv("QM_PROGRAM_DIR");
}

TEST_F(PackerAdapters, StandInToolsGetTheTranslatedArguments)
{
    // Each stand-in writes its name, arguments and working folder to
    // calls.txt where it runs (a staging folder when it extracts), and one
    // file beside it; the real lister reads the archives first.
    const std::string bin = dir.file("bin");
    make_bin(bin);
    for (const char* tool : {"unar", "zip", "arj"})
        stand_in(bin, tool, "echo made > made.txt\n");
    put("work/A.RAR", rar4_archive({{"in/r.txt", "r"}}));
    put("work/D.LZH", lha_archive({{"l.txt", "l"}}));
    put("work/Z.ZIP", zip_archive({{"z.txt", "z"}}));
    put("work/A.ARJ", arj_archive({{"a.txt", "a"}}));
    put("work/a[1]*.zip", zip_archive({{"z.txt", "z"}}));
    put("work/-x.zip", zip_archive({{"z.txt", "z"}}));
    put("work/DIR/f.txt", "f");
    const std::string w = dir.file("work");
    // These arguments start every unar call. {S} is the staging folder, which is only known after
    // the run.
    const std::string unar = "unar\n[-q]\n[-nr]\n[-D]\n[-f]\n[-k]\n[skip]\n[-o]\n[{S}]\n[--]\n";
    struct Case {
        std::vector<std::string> args;
        std::string calls;      // {W} is the working folder, {S} the staging folder
        bool extracts;          // the tool runs in a staging folder of T
    };
    const std::vector<Case> cases = {
        // A RAR archive is read alone, through a link in a private folder.
        {{"qmrar", "x", "-y", "A.RAR", "T"}, unar + "[{D}/tmp/qm-rar-", true},
        {{"qmlha", "x", "D.LZH", "T\\"}, unar + "[{W}/D.LZH]\n", true},
        {{"qmunzip", "-d", "-o", "Z.ZIP", "T"}, unar + "[{W}/Z.ZIP]\n", true},
        // Members and names as the tool must see them: literally, after --.
        {{"qmunzip", "-o", "Z.ZIP", "T", "-z.txt"}, unar + "[{W}/Z.ZIP]\n[-z.txt]\n", true},
        {{"qmunzip", "-d", "a[1]*.zip", "T"}, unar + "[{W}/a[1]*.zip]\n", true},
        {{"qmunzip", "-d", "{W}/-x.zip", "T"}, unar + "[{W}/-x.zip]\n", true},
        {{"qmarj", "x", "-v", "-y", "A.ARJ", "a.txt", "T"}, unar + "[{W}/A.ARJ]\n[a.txt]\n", true},
        {{"qmzip", "Z.ZIP", "DIR/f.txt"}, "zip\n[-y]\n[-nw]\n[-j]\n[{W}/Z.ZIP]\n[--]\n[DIR/f.txt]\nin {W}\n",
         false},
        // Never -P: to zip it means a password.
        {{"qmzip", "-P", "-r", "Z.ZIP", "DIR", "DIR\\*.*"},
         "zip\n[-y]\n[-nw]\n[-r]\n[{W}/Z.ZIP]\n[--]\n[DIR]\nin {W}\n", false},
        {{"qmzip", "-P", "-r", "Z.ZIP", "{W}/DIR", "DIR\\*.*"},
         "zip\n[-y]\n[-nw]\n[-r]\n[{W}/Z.ZIP]\n[--]\n[DIR]\nin {W}\n", false},
        {{"qmarj", "d", "A.ARJ", "a.txt"}, "arj\n[d]\n[{W}/A.ARJ]\n[a.txt]\nin {W}\n", false},
    };
    // Fills in the placeholders: {W} becomes the working folder, {S} the given staging folder and
    // {D} the test folder.
    auto expand = [&](std::string s, const std::string& stage) {
        for (size_t at; (at = s.find("{W}")) != std::string::npos;)
            s.replace(at, 3, w);
        for (size_t at; (at = s.find("{S}")) != std::string::npos;)
            s.replace(at, 3, stage);
        for (size_t at; (at = s.find("{D}")) != std::string::npos;)
            s.replace(at, 3, dir.path);
        return s;
    };
    fs::create_directories(dir.file("tmp"));
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(expand(a, ""));
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        args[0] = adapter(args[0]);
        fs::remove(w + "/calls.txt");
        fs::remove_all(w + "/T");
        Ran r = run(args, w, bin, dir.file("tmp"));
        const std::string calls = read_file(c.extracts ? w + "/T/calls.txt" : w + "/calls.txt");
        // The staging folder comes from the last "in " line: "in /w/T/.qm-extract-ab\n" gives
        // "/w/T/.qm-extract-ab", dropping the three-character prefix and the trailing newline.
        const size_t in = calls.rfind("in ");
        const std::string stage = in == std::string::npos ? "" : calls.substr(in + 3, calls.size() - in - 4);
        const std::string expected = expand(c.calls, stage);
        // Only a prefix is compared, because the RAR case stops at the start of a link name that
        // is made fresh on each run.
        ASSERT_EQ(calls.substr(0, expected.size()), expected) << r.output;
        if (c.extracts) {
            // It ran in a staging folder inside T, and what it made was moved into T.
            EXPECT_EQ(stage.rfind(w + "/T/.qm-extract-", 0), 0u) << calls;
            EXPECT_EQ(read_file(w + "/T/made.txt"), "made\n") << r.output;
            // T holds exactly two entries, calls.txt and made.txt, so the staging folder has been
            // removed.
            EXPECT_EQ(std::distance(fs::directory_iterator(w + "/T"), fs::directory_iterator()), 2);
        }
    }
}

TEST_F(PackerAdapters, RarPackingTranslatesTheListOrSaysRarIsMissing)
{
    put("work/REPORT.TXT", "r");
    put("work/Long Name.txt", "l");
    put("work/A.RAR", "old archive");
    put("list", "REPORT.TXT\r\nLONGNA~1.TXT\r\n");
    const std::string w = dir.file("work"), bin = dir.file("bin");
    fs::create_directories(bin);
    fs::create_directories(dir.file("tmp"));

    // Without rar: a message, no archive made or changed.
    for (const char* name : {"A.RAR", "NEW.RAR"}) {
        // The old A.RAR and a new name get the same treatment: both fail, and the archive is
        // neither created nor changed.
        Ran r = run({adapter("qmrar"), "a", "-y", name, "@" + dir.file("list")}, w, bin);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find("needs the program rar, which is not installed"), std::string::npos)
            << r.output;
    }
    EXPECT_EQ(read_file(w + "/A.RAR"), "old archive");
    EXPECT_FALSE(fs::exists(w + "/NEW.RAR"));

    // With a rar on PATH it gets the host names.
    write_file(bin + "/rar", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + w + "/calls.txt" +
                                 "\n/bin/cat \"${4#@}\" >> " + w + "/calls.txt\n");
    fs::permissions(bin + "/rar", fs::perms::owner_all);
    Ran r = run({adapter("qmrar"), "a", "-y", "A.RAR", "@" + dir.file("list")}, w, bin, dir.file("tmp"));
    const std::string calls = read_file(w + "/calls.txt");
    // Everything before the list argument must be exactly a, -y and the archive's full host path.
    EXPECT_EQ(calls.substr(0, calls.find("[@")), "[a]\n[-y]\n[" + w + "/A.RAR]\n") << r.output;
    EXPECT_NE(calls.find("[@" + dir.file("tmp") + "/qm-list-"), std::string::npos) << calls;
    // The translated list contains host names without CR: LONGNA~1.TXT became Long Name.txt.
    EXPECT_NE(calls.find("]\nREPORT.TXT\nLong Name.txt\n"), std::string::npos) << calls;
    // The temporary list is removed after rar has run.
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

TEST_F(PackerAdapters, BadArchivesAndMissingToolsChangeNothing)
{
    put("notarc.zip", "this is plain text, no archive\n");
    put("notarc.arj", "this is plain text, no archive\n");
    put("notarc.lzh", "this is plain text, no archive\n");
    put("notarc.rar", "this is plain text, no archive\n");
    struct Case {
        std::vector<std::string> command;
        const char* archive;
        std::string path;   // "" = ours
        const char* says;
    };
    // With an empty PATH folder, lsar cannot be found, so the failure comes before any reading.
    const std::string empty_bin = dir.file("empty-bin");
    fs::create_directories(empty_bin);
    const std::vector<Case> cases = {
        {{"qmunzip", "-d", "-o"}, "notarc.zip", "", "notarc.zip cannot be read"},
        {{"qmarj", "x", "-v", "-y"}, "notarc.arj", "", "notarc.arj cannot be read"},
        {{"qmlha", "x"}, "notarc.lzh", "", "notarc.lzh cannot be read"},
        {{"qmrar", "x", "-y"}, "notarc.rar", "", "notarc.rar cannot be read"},
        {{"qmunzip", "-d", "-o"}, "notarc.zip", empty_bin, "cannot start lsar"},
        {{"qmarj", "x", "-y"}, "notarc.arj", empty_bin, "cannot start lsar"},
        {{"qmlha", "x"}, "notarc.lzh", empty_bin, "cannot start lsar"},
        {{"qmrar", "x", "-y"}, "notarc.rar", empty_bin, "cannot start lsar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0] + std::string(" ") + c.archive + " " + c.path);
        const std::string t = dir.file("target");
        // The target is rebuilt before each case, so keep.txt is always the only thing in it.
        fs::remove_all(t);
        put("target/keep.txt", "keep");
        std::vector<std::string> args = c.command;
        args[0] = adapter(args[0]);
        args.push_back(dir.file(c.archive));
        args.push_back(t);
        Ran r = run(args, dir.path, c.path);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        // Whatever failed, the target is left exactly as it was.
        EXPECT_EQ(tree(t), (std::map<std::string, std::string>{{"keep.txt", "F:keep"}}));
    }
}

TEST_F(PackerAdapters, UnreadableArchiveForAnOrdinaryUser)
{
    // The test needs root to switch to the ordinary user, and setpriv to do the switching.
    if (geteuid() != 0 || run({"setpriv", "--version"}, "/").status != 0)
        GTEST_SKIP() << "needs root and setpriv";
    // The test folder is opened to everyone, so the ordinary user can reach the target and fail
    // only on the archive.
    fs::permissions(dir.path, fs::perms::all);
    put("secret.zip", zip_archive({{"s.txt", "secret"}}));
    put("secret.lzh", lha_archive({{"s.txt", "secret"}}));
    // Without any permissions, the archives cannot be read by nobody, while root could still read
    // them.
    fs::permissions(dir.file("secret.zip"), fs::perms::none);
    fs::permissions(dir.file("secret.lzh"), fs::perms::none);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"qmunzip", "-d", "-o", "secret.zip"},
          std::vector<std::string>{"qmlha", "x", "secret.lzh"}}) {
        SCOPED_TRACE(command[0]);
        const std::string t = dir.file("t-" + command[0]);
        fs::create_directories(t);
        fs::permissions(t, fs::perms::all);
        // The adapter runs as nobody with no extra groups.
        std::vector<std::string> args = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                         "--clear-groups", adapter(command[0])};
        args.insert(args.end(), command.begin() + 1, command.end());
        args.back() = dir.file(args.back());
        args.push_back(t);
        Ran r = run(args, dir.path);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find("nothing was extracted"), std::string::npos) << r.output;
        // The refusal comes before anything is written, so the target stays empty.
        EXPECT_TRUE(fs::is_empty(t)) << r.output;
    }
}

TEST_F(PackerAdapters, FullTargetDriveKeepsWhatWasThere)
{
    // A 128 KB drive of its own (a mount in a user namespace) receives an
    // archive with a new keep.txt and 300 KB that do not fit.
    if (run({"unshare", "-Urm", "true"}, "/").status != 0)
        GTEST_SKIP() << "no user namespaces here";
    make_source();
    // The noise cannot be compressed, so 300 KB never fits on a 128 KB drive.
    const std::string big = noise(300 * 1024);
    put("src/keep.txt", "new");
    put("src/big.bin", big);
    put("full.zip", zip_archive({{"keep.txt", "new"}, {"big.bin", big}}));
    put("full.lzh", lha_archive({{"keep.txt", "new"}, {"big.bin", big}}));
    put("list", "KEEP.TXT\r\nBIG.BIN\r\n");
    // The ARJ archive is packed from a list inside src, so it holds the new keep.txt and big.bin.
    ASSERT_EQ(run({adapter("qmarj"), "a", "-y", dir.file("full.arj"), "!" + dir.file("list")}, src).status, 0);
    struct Case {
        std::vector<std::string> command;
        const char* archive;
    };
    const std::vector<Case> cases = {
        {{"qmunzip", "-d", "-o"}, "full.zip"},
        {{"qmarj", "x", "-v", "-y"}, "full.arj"},
        {{"qmlha", "xf"}, "full.lzh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string t = dir.file("drive");
        fs::create_directories(t);
        // $0 is the target. A 128 KB tmpfs is mounted over it and an old keep.txt is written. The
        // adapter then runs with the target appended, and the shell prints its status, the folder
        // contents and keep.txt.
        std::string line = "mount -t tmpfs -o size=128k tmpfs \"$0\" && printf old > \"$0/keep.txt\" && \"$@\" \"$0\"; "
                           "echo \"== $?\"; ls -A \"$0\"; cat \"$0/keep.txt\"";
        std::vector<std::string> args = {"unshare", "-Urm", "sh", "-c", line, t, adapter(c.command[0])};
        args.insert(args.end(), c.command.begin() + 1, c.command.end());
        args.push_back(dir.file(c.archive));
        Ran r = run(args, dir.path);
        // Everything from the "== " status line onwards.
        const std::string listing = r.output.substr(r.output.find("== "));
        EXPECT_NE(listing, "== 0") << r.output;
        // After the status line the drive holds only keep.txt, still containing "old".
        EXPECT_EQ(listing.substr(listing.find('\n') + 1), "keep.txt\nold") << r.output;
        EXPECT_NE(r.output.find("the target drive is full"), std::string::npos) << r.output;
    }
}

TEST_F(PackerAdapters, HangupDuringExtractionLeavesNothingBehind)
{
    // The stand-in unar writes a file in its staging folder and waits; then
    // the terminal hangs up on the whole process group.
    const std::string bin = dir.file("bin");
    make_bin(bin);
    // exec replaces the shell with sleep, so the sleep stays in the adapter's process group and
    // gets the hangup.
    write_file(bin + "/unar", "#!/bin/sh\necho partial > partial.txt\nexec /bin/sleep 30\n");
    fs::permissions(bin + "/unar", fs::perms::owner_all);
    put("a.zip", zip_archive({{"partial.txt", "x"}}));
    put("t/keep.txt", "keep");
    const pid_t pid = fork();
    if (pid == 0) {
        // The child makes its own process group, and the parent does the same at 936, so the group
        // exists whichever runs first.
        setpgid(0, 0);
        setenv("PATH", bin.c_str(), 1);
        const std::string self = adapter("qmunzip");
        execl(self.c_str(), self.c_str(), "-d", "-o", dir.file("a.zip").c_str(), dir.file("t").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    auto started = [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir.file("t"), ec))
            if (fs::exists(e.path() / "partial.txt"))
                return true;
        return false;
    };
    // Waits up to 500 × 10 ms = 5 s for partial.txt to appear in a staging folder inside t.
    for (int k = 0; k < 500 && !started(); k++)
        usleep(10000);
    ASSERT_TRUE(started());
    // A negative pid sends the signal to the whole process group, the adapter and the sleeping
    // tool alike.
    kill(-pid, SIGHUP);
    int status = 0;
    waitpid(pid, &status, 0);
    // The adapter must exit with a failure status instead of being killed by the signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    // The staging folder and partial.txt are gone, and keep.txt is untouched.
    EXPECT_EQ(tree(dir.file("t")), (std::map<std::string, std::string>{{"keep.txt", "F:keep"}}));
}
