// Where the program finds its files (beside the executable, or the installed
// layout relative to it) and where the user's settings live and are seeded.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/places.h"
#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

// The same folder, whatever way the path text took to it.
bool same_dir(const std::string& a, const std::string& b)
{
    // The error_code overload makes a missing path compare as false instead of throwing.
    std::error_code e;
    return fs::equivalent(a, b, e);
}

mode_t mode_of(const std::string& path)
{
    struct stat st {};
    // lstat reports a symlink's own mode rather than its target's; if the call fails, st stays
    // zeroed and the result is 0.
    lstat(path.c_str(), &st);
    // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the
    // file-type bits, so results compare directly with values such as 0700.
    return st.st_mode & 07777;
}

void put_pictures(const std::string& dir)
{
    fs::create_directories(dir);
    // The tests use this file to make a folder look like one that holds the program's pictures.
    write_file(dir + "/qmdata1.dat", "picture");
}

// A variable set for the test's length and put back afterwards.
struct EnvVar {
    std::string name;
    std::optional<std::string> old;
    // The previous value is saved before the change so the destructor can restore it; a null value
    // unsets the variable for the test.
    EnvVar(const char* n, const char* value) : name(n)
    {
        if (const char* v = std::getenv(n))
            old = v;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    // A variable that was unset before the test is unset again rather than left as an empty
    // string.
    ~EnvVar()
    {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

TEST(Places, FoundFromTheExecutablesFolder)
{
    TempDir t;
    const std::string portable = t.file("portable"), prefix = t.file("usr");
    put_pictures(portable);
    put_pictures(prefix + "/share/qmanager");
    fs::create_directories(prefix + "/bin");
    fs::create_directories(prefix + "/libexec/qmanager");
    fs::create_directories(t.file("empty"));
    struct Case {
        const char* what;
        std::string exe, override_dir, data, tools;
        // True when the data folder found is the executable's own or the override's, false for the
        // installed share/libexec layout.
        bool portable;
    } cases[] = {
        {"pictures beside the executable", portable, "", portable, portable, true},
        {"installed program", prefix + "/bin", "", prefix + "/share/qmanager", prefix + "/libexec/qmanager",
         false},
        {"installed tool", prefix + "/libexec/qmanager", "", prefix + "/share/qmanager",
         prefix + "/libexec/qmanager", false},
        {"--program-dir wins", prefix + "/bin", portable, portable, portable, true},
        {"nothing anywhere: the executable's folder", t.file("empty"), "", t.file("empty"), t.file("empty"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty override_dir means no --program-dir was given.
        ProgramPlaces p = plat_find_places(c.exe, c.override_dir);
        EXPECT_TRUE(same_dir(p.data, c.data)) << p.data;
        EXPECT_TRUE(same_dir(p.tools, c.tools)) << p.tools;
        EXPECT_EQ(p.portable, c.portable);
        // Both folders must end in '/' so callers can append file names directly.
        EXPECT_EQ(p.data.back(), '/');
        EXPECT_EQ(p.tools.back(), '/');
    }
}

TEST(Places, UserSettingsFolderFromTheEnvironment)
{
    struct Case {
        const char *xdg, *home, *expected;
    } cases[] = {
        {"/x/config", "/home/u", "/x/config/qmanager/"},
        {"/x/config/", "/home/u", "/x/config/qmanager/"},
        {nullptr, "/home/u", "/home/u/.config/qmanager/"},
        {"", "/home/u", "/home/u/.config/qmanager/"},
        {"relative/config", "/home/u", "/home/u/.config/qmanager/"},  // only an absolute one counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        // Both guards end with each iteration, so the real XDG_CONFIG_HOME and HOME come back
        // before the next case sets its own.
        EnvVar xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(plat_user_settings_dir(), c.expected);
    }
}

struct Seeding : ::testing::Test {
    TempDir t;
    // These initializers call t.file, which works because t is declared above them and so is
    // constructed first.
    std::string shipped = t.file("share") + "/", user = t.file("home/.config/qmanager") + "/";
    void SetUp() override
    {
        put_pictures(shipped);
        // The shipped folder holds the default settings and drive map that seeding copies from.
        write_file(shipped + SETTINGS_FILE, "cur_preset=1;\n");
        write_file(shipped + DRIVE_SETTINGS_FILE, "# map\n");
    }
};

TEST_F(Seeding, FirstStartCopiesTheDefaultsForThisUserAlone)
{
    ASSERT_EQ(plat_seed_settings(shipped, user), 0);
    EXPECT_EQ(read_file(user + SETTINGS_FILE), "cur_preset=1;\n");
    EXPECT_EQ(read_file(user + DRIVE_SETTINGS_FILE), "# map\n");
    // The user's folder must be private to its owner, the settings file readable by others, and
    // the drive map owner-only.
    EXPECT_EQ(mode_of(user), 0700u);
    EXPECT_EQ(mode_of(user + SETTINGS_FILE), 0644u);
    EXPECT_EQ(mode_of(user + DRIVE_SETTINGS_FILE), 0600u);
    // Nothing is left behind but the two files.
    EXPECT_EQ(std::distance(fs::directory_iterator(user), fs::directory_iterator()), 2);
}

TEST_F(Seeding, TheUsersFilesStayAndAMissingOneComesBack)
{
    ASSERT_EQ(plat_seed_settings(shipped, user), 0);
    write_file(user + SETTINGS_FILE, "cur_preset=3;\n");
    fs::remove(user + DRIVE_SETTINGS_FILE);
    // Changing the shipped default checks that a file the user already has is kept, not replaced
    // by the newer default.
    write_file(shipped + SETTINGS_FILE, "cur_preset=1;\nnewer default\n");
    ASSERT_EQ(plat_seed_settings(shipped, user), 0);
    EXPECT_EQ(read_file(user + SETTINGS_FILE), "cur_preset=3;\n");
    EXPECT_EQ(read_file(user + DRIVE_SETTINGS_FILE), "# map\n");
}

TEST_F(Seeding, ALinkAtTheNameIsNotWrittenThrough)
{
    fs::create_directories(user);
    // The link points at a file that does not exist, so any write through it would create
    // elsewhere.cfg.
    fs::create_symlink(t.file("elsewhere.cfg"), user + SETTINGS_FILE);
    EXPECT_NE(plat_seed_settings(shipped, user), 0);
    EXPECT_FALSE(fs::exists(t.file("elsewhere.cfg")));
    EXPECT_TRUE(fs::is_symlink(user + SETTINGS_FILE));
}

TEST_F(Seeding, TheSettingsFolderOfARun)
{
    const std::string portable = t.file("portable") + "/";
    put_pictures(portable);
    write_file(portable + SETTINGS_FILE, "x\n");
    const std::string bare = t.file("bare") + "/";
    put_pictures(bare);
    // A regular file here means no folder can be created beneath its path, which the "no folder
    // can be made" case relies on.
    write_file(t.file("a-file"), "");
    struct Case {
        const char* what;
        ProgramPlaces places;
        std::string user_dir, expected;
        bool user_seeded;
    } cases[] = {
        {"portable with its configuration", {portable, portable, true}, user, portable, false},
        {"portable without one asks where it stands", {bare, bare, true}, user, bare, false},
        {"installed: the user's folder, seeded", {shipped, shipped, false}, user, user, true},
        {"installed, no folder can be made: the defaults, read only",
         {shipped, shipped, false}, t.file("a-file") + "/qmanager/", shipped, false},
        {"installed, no home at all", {shipped, shipped, false}, "", shipped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a user folder, so user_seeded shows only what this call
        // created.
        fs::remove_all(user);
        EXPECT_EQ(plat_choose_settings_dir(c.places, c.user_dir), c.expected);
        EXPECT_EQ(fs::exists(user + SETTINGS_FILE), c.user_seeded);
    }
}

}  // namespace
