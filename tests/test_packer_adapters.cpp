// The packer adapters run on their own: the argument vectors they give the
// real tools (stand-in tools on PATH record them), round trips through the
// real packers, archives whose members try to land outside their target,
// archives that are none or cannot be read, and a target drive that fills up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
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
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        if (!path.empty())
            setenv("PATH", path.c_str(), 1);
        if (!tmpdir.empty())
            setenv("TMPDIR", tmpdir.c_str(), 1);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    Ran r;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        r.output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string adapter(const std::string& name) { return std::string(QM_BIN_DIR) + "/" + name; }

// Every entry below root: "F:" and the bytes, "D", or "L:" and the link's target.
std::map<std::string, std::string> tree(const std::string& root)
{
    std::map<std::string, std::string> t;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).string();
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
    std::string src = dir.file("src");

    void put(const std::string& rel, const std::string& data) const
    {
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
        fs::create_symlink("a.txt", src + "/DOCS/to-a");
    }
};

}  // namespace

TEST_F(PackerAdapters, ZipRoundTripKeepsFoldersBytesAndLinks)
{
    make_source();
    const std::string zip = dir.file("out/T.ZIP");
    fs::create_directories(dir.file("out"));
    // A file by its host path, folders as the program passes them: by host
    // path, by 8.3 alias, each also as NAME\*.*.
    ASSERT_EQ(run({adapter("qmzip"), zip, src + "/top.txt"}, src).status, 0);
    Ran r = run({adapter("qmzip"), "-P", "-r", zip, src + "/DOCS", "DOCS\\*.*"}, src);
    ASSERT_EQ(r.status, 0) << r.output;
    r = run({adapter("qmzip"), "-P", "-r", zip, "LONGFO~1", "LONGFO~1\\*.*"}, src);
    ASSERT_EQ(r.status, 0) << r.output;

    // Listing names every member; extraction makes the missing target.
    r = run({adapter("qmunzip"), "-vb", zip}, dir.path);
    EXPECT_NE(r.output.find("DOCS/SUB/bin.dat"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Long Folder/x y.txt"), std::string::npos) << r.output;
    r = run({adapter("qmunzip"), "-d", "-o", zip, dir.file("new/place")}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(tree(dir.file("new/place")), tree(src));

    // Without -d the files land side by side.
    r = run({adapter("qmunzip"), "-o", zip, dir.file("flat")}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file(dir.file("flat/bin.dat")), all_bytes());
    EXPECT_EQ(read_file(dir.file("flat/x y.txt")), "long");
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
    expected.erase("DOCS/EMPTY");
    EXPECT_EQ(tree(dir.file("back")), expected);
}

TEST_F(PackerAdapters, ExistingEntriesAreReplacedOnlyWhenAskedAndNeverThroughLinks)
{
    put("arc.zip", zip_archive({{"a.txt", "new"}, {"sub", "a file now"}, {"lnk/x.txt", "x"}}));
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        const std::string t = dir.file(overwrite ? "t1" : "t0");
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
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(t + "/sub")));
        EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
        EXPECT_NE(r.output.find("left out sub"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("left out lnk"), std::string::npos) << r.output;
        for (const auto& e : fs::directory_iterator(t))
            EXPECT_NE(e.path().filename().string().rfind(".qm-extract", 0), 0u) << e.path();
    }
}

TEST_F(PackerAdapters, MembersNeverLandOutsideTheTarget)
{
    const std::string outside = dir.file("outside");
    const std::vector<ArchiveMember> escaping = {
        {"fine.txt", "fine"},
        {"../up.txt", "up"},
        {"ok/../../up2.txt", "up2"},
        {dir.file("outside/abs.txt"), "abs"},
    };
    const std::vector<ArchiveMember> through_links = {
        {"lnk", dir.file("outside"), true},
        {"lnk/evil.txt", "evil"},
        {"rel", "..", true},
        {"rel/evil2.txt", "evil"},
    };
    struct Case {
        const char* archive;
        std::string bytes;
        std::vector<std::string> command;   // the archive and the target follow
    };
    const std::vector<Case> cases = {
        {"paths.zip", zip_archive(escaping), {"qmunzip", "-d", "-o"}},
        {"links.zip", zip_archive(through_links), {"qmunzip", "-d", "-o"}},
        // unrar-free reads what its archive library reads, ZIP included.
        {"paths.rar", zip_archive(escaping), {"qmrar", "x", "-y"}},
        {"links.rar", zip_archive(through_links), {"qmrar", "x", "-y"}},
        {"paths.lzh", lha_archive({{"fine.txt", "fine"}, {"..\\up.txt", "up"},
                                   {"../up3.txt", "up"}, {dir.file("outside/abs.txt"), "abs"}}),
         {"qmlha", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        fs::create_directories(outside);
        put(c.archive, c.bytes);
        const std::string target = dir.file(std::string("t-") + c.archive + "/in");
        fs::create_directories(target);
        const auto before = tree(dir.path);
        std::vector<std::string> args = c.command;
        args[0] = adapter(args[0]);
        args.push_back(dir.file(c.archive));
        args.push_back(target);
        Ran r = run(args, dir.path);
        // Whatever was placed lies inside the target.
        auto after = tree(dir.path);
        for (auto it = after.begin(); it != after.end();) {
            if (it->first.rfind(std::string("t-") + c.archive + "/in/", 0) == 0)
                it = after.erase(it);
            else
                ++it;
        }
        EXPECT_EQ(after, before) << r.output;
        EXPECT_TRUE(fs::is_empty(outside)) << r.output;
        // Links that point out are left as links inside, or not made at all.
        for (const auto& [name, what] : tree(target))
            EXPECT_TRUE(what[0] != 'L' || fs::path(target + "/" + name).parent_path() == target) << name;
    }
}

TEST_F(PackerAdapters, StandInToolsGetTheTranslatedArguments)
{
    // Each stand-in writes its name, arguments and working folder to calls.txt
    // and, when asked to extract, one file where it stands.
    const std::string bin = dir.file("bin");
    fs::create_directories(bin);
    for (const char* tool : {"unrar-free", "lhasa", "unzip", "zip", "arj"}) {
        const std::string p = bin + "/" + tool;
        write_file(p, std::string("#!/bin/sh\n") + "{ echo \"" + tool +
                          "\"; for a in \"$@\"; do echo \"[$a]\"; done; echo \"in $(pwd)\"; } >> " +
                          dir.file("calls.txt") +
                          "\ncase \"$1\" in -x|xf|-o|x) echo made > made.txt;; esac\n");
        fs::permissions(p, fs::perms::owner_all);
    }
    put("work/A.RAR", "r");
    put("work/D.LZH", "l");
    put("work/Z.ZIP", "z");
    put("work/A.ARJ", "a");
    put("work/DIR/f.txt", "f");
    put("work/a[1].zip", "z");
    const std::string w = dir.file("work");
    struct Case {
        std::vector<std::string> args;
        std::string calls;      // {W} is the working folder
        bool extracts;          // the tool runs in a staging folder of T
    };
    const std::vector<Case> cases = {
        {{"qmrar", "l", "A.RAR"}, "unrar-free\n[-t]\n[{W}/A.RAR]\n", false},
        {{"qmrar", "x", "-y", "A.RAR", "T"}, "unrar-free\n[-x]\n[-f]\n[{W}/A.RAR]\n[.]\n", true},
        {{"qmlha", "l", "D.LZH"}, "lhasa\n[l]\n[{W}/D.LZH]\n", false},
        {{"qmlha", "x", "D.LZH", "T\\"}, "lhasa\n[xf]\n[{W}/D.LZH]\n", true},
        {{"qmunzip", "-vb", "Z.ZIP"}, "unzip\n[-l]\n[{W}/Z.ZIP]\n", false},
        {{"qmunzip", "-vb", "a[1].zip"}, "unzip\n[-l]\n[{W}/a[[]1].zip]\n", false},
        {{"qmunzip", "-d", "-o", "Z.ZIP", "T"}, "unzip\n[-o]\n[{W}/Z.ZIP]\n", true},
        {{"qmunzip", "-o", "Z.ZIP", "T"}, "unzip\n[-o]\n[-j]\n[{W}/Z.ZIP]\n", true},
        {{"qmzip", "Z.ZIP", "DIR/f.txt"}, "zip\n[-y]\n[-nw]\n[-j]\n[{W}/Z.ZIP]\n[--]\n[DIR/f.txt]\nin {W}\n",
         false},
        // Never -P: to zip it means a password.
        {{"qmzip", "-P", "-r", "Z.ZIP", "DIR", "DIR\\*.*"},
         "zip\n[-y]\n[-nw]\n[-r]\n[{W}/Z.ZIP]\n[--]\n[DIR]\nin {W}\n", false},
        {{"qmzip", "-P", "-r", "Z.ZIP", "{W}/DIR", "DIR\\*.*"},
         "zip\n[-y]\n[-nw]\n[-r]\n[{W}/Z.ZIP]\n[--]\n[DIR]\nin {W}\n", false},
        {{"qmarj", "x", "-v", "-y", "A.ARJ", "T"}, "arj\n[x]\n[-v]\n[-y]\n[{W}/A.ARJ]\n[./]\n", true},
        {{"qmarj", "l", "A.ARJ"}, "arj\n[l]\n[{W}/A.ARJ]\nin {W}\n", false},
    };
    auto expand = [&](std::string s) {
        for (size_t at; (at = s.find("{W}")) != std::string::npos;)
            s.replace(at, 3, w);
        return s;
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(expand(a));
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        args[0] = adapter(args[0]);
        fs::remove(dir.file("calls.txt"));
        fs::remove_all(w + "/T");
        Ran r = run(args, w, bin);
        std::string calls = read_file(dir.file("calls.txt"));
        const std::string expected = expand(c.calls);
        ASSERT_EQ(calls.substr(0, expected.size()), expected) << r.output;
        if (c.extracts) {
            // It ran in a staging folder inside T, and what it made was moved into T.
            EXPECT_NE(calls.find("in " + w + "/T/.qm-extract-"), std::string::npos) << calls;
            EXPECT_EQ(read_file(w + "/T/made.txt"), "made\n") << r.output;
            EXPECT_EQ(std::distance(fs::directory_iterator(w + "/T"), fs::directory_iterator()), 1);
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
        Ran r = run({adapter("qmrar"), "a", "-y", name, "@" + dir.file("list")}, w, bin);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find("needs the program rar, which is not installed"), std::string::npos)
            << r.output;
    }
    EXPECT_EQ(read_file(w + "/A.RAR"), "old archive");
    EXPECT_FALSE(fs::exists(w + "/NEW.RAR"));

    // With a rar on PATH it gets the host names.
    write_file(bin + "/rar", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + dir.file("calls.txt") +
                                 "\n/bin/cat \"${4#@}\" >> " + dir.file("calls.txt") + "\n");
    fs::permissions(bin + "/rar", fs::perms::owner_all);
    Ran r = run({adapter("qmrar"), "a", "-y", "A.RAR", "@" + dir.file("list")}, w, bin, dir.file("tmp"));
    const std::string calls = read_file(dir.file("calls.txt"));
    EXPECT_EQ(calls.substr(0, calls.find("[@")), "[a]\n[-y]\n[" + w + "/A.RAR]\n") << r.output;
    EXPECT_NE(calls.find("[@" + dir.file("tmp") + "/qm-list-"), std::string::npos) << calls;
    EXPECT_NE(calls.find("]\nREPORT.TXT\nLong Name.txt\n"), std::string::npos) << calls;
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
    const std::string empty_bin = dir.file("empty-bin");
    fs::create_directories(empty_bin);
    const std::vector<Case> cases = {
        {{"qmunzip", "-d", "-o"}, "notarc.zip", "", "nothing of it was placed"},
        {{"qmarj", "x", "-v", "-y"}, "notarc.arj", "", "nothing of it was placed"},
        {{"qmrar", "x", "-y"}, "notarc.rar", "", "nothing of it was placed"},
        {{"qmunzip", "-d", "-o"}, "notarc.zip", empty_bin, "cannot start unzip"},
        {{"qmarj", "x", "-y"}, "notarc.arj", empty_bin, "cannot start arj"},
        {{"qmlha", "x"}, "notarc.lzh", empty_bin, "cannot start lhasa"},
        {{"qmrar", "x", "-y"}, "notarc.rar", empty_bin, "cannot start unrar-free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0] + std::string(" ") + c.archive + " " + c.path);
        const std::string t = dir.file("target");
        fs::remove_all(t);
        put("target/keep.txt", "keep");
        std::vector<std::string> args = c.command;
        args[0] = adapter(args[0]);
        args.push_back(dir.file(c.archive));
        args.push_back(t);
        Ran r = run(args, dir.path, c.path);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(tree(t), (std::map<std::string, std::string>{{"keep.txt", "F:keep"}}));
    }
}

TEST_F(PackerAdapters, UnreadableArchiveForAnOrdinaryUser)
{
    if (geteuid() != 0 || run({"setpriv", "--version"}, "/").status != 0)
        GTEST_SKIP() << "needs root and setpriv";
    fs::permissions(dir.path, fs::perms::all);
    put("secret.zip", zip_archive({{"s.txt", "secret"}}));
    put("secret.lzh", lha_archive({{"s.txt", "secret"}}));
    fs::permissions(dir.file("secret.zip"), fs::perms::none);
    fs::permissions(dir.file("secret.lzh"), fs::perms::none);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"qmunzip", "-d", "-o", "secret.zip"},
          std::vector<std::string>{"qmlha", "x", "secret.lzh"}}) {
        SCOPED_TRACE(command[0]);
        const std::string t = dir.file("t-" + command[0]);
        fs::create_directories(t);
        fs::permissions(t, fs::perms::all);
        std::vector<std::string> args = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                         "--clear-groups", adapter(command[0])};
        args.insert(args.end(), command.begin() + 1, command.end());
        args.back() = dir.file(args.back());
        args.push_back(t);
        Ran r = run(args, dir.path);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find("nothing of it was placed"), std::string::npos) << r.output;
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
    const std::string big = noise(300 * 1024);
    put("src/keep.txt", "new");
    put("src/big.bin", big);
    put("full.zip", zip_archive({{"keep.txt", "new"}, {"big.bin", big}}));
    put("full.lzh", lha_archive({{"keep.txt", "new"}, {"big.bin", big}}));
    put("list", "KEEP.TXT\r\nBIG.BIN\r\n");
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
        std::string line = "mount -t tmpfs -o size=128k tmpfs \"$0\" && printf old > \"$0/keep.txt\" && \"$@\" \"$0\"; "
                           "echo \"== $?\"; ls -A \"$0\"; cat \"$0/keep.txt\"";
        std::vector<std::string> args = {"unshare", "-Urm", "sh", "-c", line, t, adapter(c.command[0])};
        args.insert(args.end(), c.command.begin() + 1, c.command.end());
        args.push_back(dir.file(c.archive));
        Ran r = run(args, dir.path);
        const std::string listing = r.output.substr(r.output.find("== "));
        EXPECT_NE(listing, "== 0") << r.output;
        EXPECT_EQ(listing.substr(listing.find('\n') + 1), "keep.txt\nold") << r.output;
        EXPECT_NE(r.output.find("the target drive is full"), std::string::npos) << r.output;
    }
}

TEST_F(PackerAdapters, HangupDuringExtractionLeavesNothingBehind)
{
    // The stand-in unzip writes a file, tells us so and waits; then the
    // terminal hangs up on the whole process group.
    const std::string bin = dir.file("bin");
    fs::create_directories(bin);
    write_file(bin + "/unzip", "#!/bin/sh\necho partial > partial.txt\n: > " + dir.file("started") +
                                   "\nexec /bin/sleep 30\n");
    fs::permissions(bin + "/unzip", fs::perms::owner_all);
    put("a.zip", zip_archive({{"partial.txt", "x"}}));
    put("t/keep.txt", "keep");
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        setenv("PATH", bin.c_str(), 1);
        const std::string self = adapter("qmunzip");
        execl(self.c_str(), self.c_str(), "-d", "-o", dir.file("a.zip").c_str(), dir.file("t").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    for (int k = 0; k < 500 && !fs::exists(dir.file("started")); k++)
        usleep(10000);
    ASSERT_TRUE(fs::exists(dir.file("started")));
    kill(-pid, SIGHUP);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    EXPECT_EQ(tree(dir.file("t")), (std::map<std::string, std::string>{{"keep.txt", "F:keep"}}));
}
