// DOS paths over a host tree: resolution, current directories, drives.
#include "test_dos_fixture.h"

#include <climits>

TEST(DosPaths, ResolveThroughShortAndLongNames) {
    DosTree t;
    t.file("Documents/Long Report.txt", "x");
    t.file("Documents/readme.txt", "y");
    // README.TXT is a valid 8.3 name and keeps it, so readme.txt is reached by its exact name or
    // by the alias README~1.TXT, and other spellings fall to README.TXT.
    t.file("Documents/README.TXT", "z");
    t.file("bin/tool", "t");
    struct Case {
        const char* path;
        int error;
        const char* host;   // relative to the tree
    } cases[] = {
        {"C:\\DOCUME~1\\LONGRE~1.TXT", 0, "Documents/Long Report.txt"},
        {"c:/docume~1/longre~1.txt", 0, "Documents/Long Report.txt"},
        {"C:\\Documents\\Long Report.txt", 0, "Documents/Long Report.txt"},
        {"C:\\DOCUMENTS\\LONG REPORT.TXT", 0, "Documents/Long Report.txt"},
        // Exact host name first, then the 8.3 name, then any case.
        {"C:\\DOCUME~1\\README.TXT", 0, "Documents/README.TXT"},
        {"C:\\DOCUME~1\\readme.txt", 0, "Documents/readme.txt"},
        {"C:\\DOCUME~1\\README~1.TXT", 0, "Documents/readme.txt"},
        {"C:\\DOCUME~1\\ReadMe.Txt", 0, "Documents/README.TXT"},
        // New names as typed.
        {"C:\\DOCUME~1\\New File.txt", 0, "Documents/New File.txt"},
        {"C:\\NOPE\\X.TXT", DOS_PATH_NOT_FOUND, nullptr},
        {"C:\\BIN\\TOOL\\X", DOS_PATH_NOT_FOUND, nullptr},
        // Never above the root.
        {"C:\\..\\..\\BIN\\TOOL", 0, "bin/tool"},
        {"C:\\DOCUME~1\\..\\..\\BIN\\.\\TOOL", 0, "bin/tool"},
        {"C:\\", 0, ""},
        {"C:", 0, ""},
        {"C:\\BIN\\", 0, "bin"},
        {"C:\\BIN\\*.*", DOS_PATH_NOT_FOUND, nullptr},
        {"Q:\\X", DOS_PATH_NOT_FOUND, nullptr},
        {"A:\\X", DOS_NOT_READY, nullptr},
        {"", DOS_PATH_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        std::string host;
        EXPECT_EQ(dos_resolve(c.path, host), c.error) << c.path;
        if (c.error == 0) {
            EXPECT_EQ(host, t.host(c.host)) << c.path;
        }
    }
}

TEST(DosPaths, HostPathsPassAsTheyAre) {
    DosTree t;
    t.file("a b/c.txt");
    std::string host;
    // An absolute host path resolves unchanged, and dos_full_path maps it back to 8.3 form on its
    // drive, "a b" becoming AB~1.
    EXPECT_EQ(dos_resolve(t.host("a b/c.txt"), host), 0);
    EXPECT_EQ(host, t.host("a b/c.txt"));
    std::string dos;
    EXPECT_EQ(dos_full_path(t.host("a b/c.txt"), dos), 0);
    EXPECT_EQ(dos, "C:\\AB~1\\C.TXT");
    // Outside every drive there is no DOS path.
    EXPECT_EQ(dos_full_path("/proc/self", dos), DOS_PATH_NOT_FOUND);
}

// Each drive keeps its own current directory, and the host's current directory follows whichever
// drive is current.
TEST(DosPaths, RelativePathsAndCurrentDirectoryPerDrive) {
    DosTree t;
    t.dir("one/two");
    t.dir("other");
    ASSERT_EQ(dos_map_drive("E=" + t.host("other")), 0);
    ASSERT_EQ(dos_chdir("C:\\ONE\\TWO"), 0);
    std::string cwd;
    EXPECT_EQ(dos_getcwd('C', cwd), 0);
    EXPECT_EQ(cwd, "C:\\ONE\\TWO");
    // The host follows the current drive.
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    EXPECT_EQ(std::string(buf), t.host("one/two"));

    std::string host;
    // ".." from C:\\ONE\\TWO lands in one.
    EXPECT_EQ(dos_resolve("..\\X.TXT", host), 0);
    EXPECT_EQ(host, t.host("one/X.TXT"));
    // A drive letter with no backslash is relative to that drive's current directory.
    EXPECT_EQ(dos_resolve("C:FILE", host), 0);
    EXPECT_EQ(host, t.host("one/two/FILE"));

    // Another drive's directory changes without leaving C:.
    EXPECT_EQ(dos_chdir("E:\\"), 0);
    EXPECT_EQ(dos_get_drive(), 'C');
    EXPECT_EQ(dos_set_drive('E'), 0);
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    EXPECT_EQ(std::string(buf), t.host("other"));
    EXPECT_EQ(dos_resolve("FILE", host), 0);
    EXPECT_EQ(host, t.host("other/FILE"));
    // Back on C: the directory is where it was left.
    EXPECT_EQ(dos_set_drive('C'), 0);
    EXPECT_EQ(dos_getcwd('C', cwd), 0);
    EXPECT_EQ(cwd, "C:\\ONE\\TWO");

    // A missing name and a plain file both make chdir return DOS_PATH_NOT_FOUND.
    EXPECT_EQ(dos_chdir("C:\\ONE\\MISSING"), DOS_PATH_NOT_FOUND);
    t.file("one/file.txt");
    EXPECT_EQ(dos_chdir("C:\\ONE\\FILE.TXT"), DOS_PATH_NOT_FOUND);
}

TEST(DosPaths, FullPathsUseShortNames) {
    DosTree t;
    t.dir("Program Files/Some App");
    std::string dos;
    // Existing components come back as aliases while the new last component stays as typed.
    EXPECT_EQ(dos_full_path("c:/program files/some app/New Name.txt", dos), 0);
    EXPECT_EQ(dos, "C:\\PROGRA~1\\SOMEAP~1\\New Name.txt");
    // ".." one level below the root gives the root, C:\\.
    EXPECT_EQ(dos_full_path("C:\\PROGRA~1\\..", dos), 0);
    EXPECT_EQ(dos, "C:\\");
}

TEST(DosPaths, ANameKeepsItsAliasWhenASiblingGoes) {
    DosTree t;
    t.file("longfilename1.txt", "1");
    t.file("longfilename2.txt", "2");
    std::string host;
    // Resolving LONGFI~2.TXT fixes the alias; were aliases worked out again after the first
    // delete, the lone remaining long name would take ~1 and LONGFI~2.TXT would find nothing.
    ASSERT_EQ(dos_resolve("C:\\LONGFI~2.TXT", host), 0);
    EXPECT_EQ(host, t.host("longfilename2.txt"));
    EXPECT_EQ(dos_unlink("C:\\LONGFI~1.TXT"), 0);
    // Deleting the first of two selected entries must not rename the second.
    EXPECT_EQ(dos_unlink("C:\\LONGFI~2.TXT"), 0);
    EXPECT_FALSE(t.exists("longfilename2.txt"));
}

TEST(DosDrives, MapOptionsAndReadiness) {
    DosTree t;
    t.dir("floppy");
    struct Case {
        // status records what dos_drive_status returns: 2 for a floppy whose folder is missing, 1
        // for a plain drive whose folder is missing, 3 for a letter left unmapped.
        const char* spec;   // %s = the tree
        int map_result;
        char letter;
        int status;
    } cases[] = {
        {"E=%s/floppy,floppy", 0, 'E', 0},
        {"F=%s/missing,floppy", 0, 'F', 2},
        {"G=%s/missing", 0, 'G', 1},
        {"H=%s,ro,label=Backup Disk", 0, 'H', 0},
        {"I=relative/dir", -1, 'I', 3},
        {"J=%s,bogus", -1, 'J', 3},
        {"1=%s", -1, 0, 3},
        {"K", -1, 'K', 3},
    };
    for (const Case& c : cases) {
        // Room for the tree path plus the text around %s.
        char spec[PATH_MAX + 64];
        snprintf(spec, sizeof spec, c.spec, t.root.c_str());
        std::string error;
        EXPECT_EQ(dos_map_drive(spec, &error), c.map_result) << spec;
        if (c.map_result != 0) {
            // Every refused spec leaves a message in error.
            EXPECT_FALSE(error.empty());
        }
        if (c.letter != 0) {
            EXPECT_EQ(dos_drive_status(c.letter), c.status) << spec;
        }
    }
    // A: reports 2 like the missing floppy F:, and switching to G:, status 1, returns 1 and keeps
    // C: current.
    EXPECT_EQ(dos_drive_status('A'), 2);
    EXPECT_EQ(dos_drive_status('Z'), 3);
    EXPECT_EQ(dos_set_drive('G'), 1);
    EXPECT_EQ(dos_get_drive(), 'C');
    DosDrive h = dos_drive_info('H');
    EXPECT_TRUE(h.read_only);
    std::string label;
    EXPECT_EQ(dos_volume_label('H', label), 0);
    // The label given in the spec comes back upper-cased.
    EXPECT_EQ(label, "BACKUP DISK");
    EXPECT_EQ(dos_volume_label('F', label), DOS_NOT_READY);
    // "X=" takes a mapping away.
    EXPECT_EQ(dos_map_drive("G="), 0);
    EXPECT_EQ(dos_drive_status('G'), 3);
}

// A drive whose folder went away (or is a file now) is not ready, whatever
// the path asks for; one whose current folder went away is there.
TEST(DosDrives, AGoneFolderIsNotReadyWhateverThePath) {
    // The same paths are tried in each broken state and all must give DOS_NOT_READY, relative
    // ones, a wildcard and a name with a control byte included, so the drive's state wins over any
    // path error.
    DosTree t;
    t.file("drive/sub/deep/f.txt", "f");
    ASSERT_EQ(dos_map_drive("E=" + t.host("drive")), 0);
    ASSERT_EQ(dos_chdir("E:\\SUB\\DEEP"), 0);
    const char* paths[] = {"E:\\", "E:", "E:\\SUB", "E:\\SUB\\DEEP\\F.TXT", "E:\\NEW.TXT",
                           "E:F.TXT", "E:..\\X", "E:\\*.*", "E:\\BAD\x01NAME"};
    auto check = [&](const char* why, int want_at_root) {
        for (const char* p : paths) {
            std::string host;
            EXPECT_EQ(dos_resolve(p, host), want_at_root) << why << " " << p;
        }
        bool link = false;
        EXPECT_EQ(dos_is_symlink("E:\\SUB", link), want_at_root) << why;
        EXPECT_EQ(dos_chdir("E:\\SUB"), want_at_root) << why;
        DosFind f;
        EXPECT_EQ(dos_find_first("E:\\*.*", 0x16, f), want_at_root) << why;
        EXPECT_EQ(dos_set_drive('E'), 1) << why;
        EXPECT_EQ(dos_get_drive(), 'C') << why;
    };
    std::filesystem::rename(t.host("drive"), t.host("away"));
    check("gone", DOS_NOT_READY);
    t.file("drive", "now a file");
    check("a file", DOS_NOT_READY);

    // The folder back without its current folder: relative paths fail there,
    // the rest resolve, and the drive starts again at its root.
    std::filesystem::remove(t.host("drive"));
    t.dir("drive");
    std::string host;
    // E:F.TXT is relative to the old current folder \\SUB\\DEEP, which no longer exists.
    EXPECT_EQ(dos_resolve("E:F.TXT", host), DOS_PATH_NOT_FOUND);
    EXPECT_EQ(dos_resolve("E:\\NEW.TXT", host), 0);
    EXPECT_EQ(dos_resolve("E:\\", host), 0);
    EXPECT_EQ(host, t.host("drive"));
    EXPECT_EQ(dos_set_drive('E'), 0);
    std::string cwd;
    EXPECT_EQ(dos_getcwd('E', cwd), 0);
    EXPECT_EQ(cwd, "E:\\");
    bool link = true;
    EXPECT_EQ(dos_is_symlink("E:\\", link), 0);
    EXPECT_FALSE(link);
    // A link to the drive's own root, absolute, is reported as a link without being followed.
    t.link(t.host("drive"), "drive/back");
    EXPECT_EQ(dos_is_symlink("E:\\BACK", link), 0);
    EXPECT_TRUE(link);
    EXPECT_EQ(dos_is_symlink("E:\\NONE", link), DOS_FILE_NOT_FOUND);
}

// Blank, "#" and ";" lines are skipped and a trailing \r is accepted; only "nonsense" on the sixth
// line is refused, so the call returns -1 and the error names :6:, while the good lines still map
// E: and F:.
TEST(DosDrives, DriveFileAndStartDirectory) {
    DosTree t;
    t.dir("work/deep");
    t.dir("prog");
    t.file("prog/QMDRIVES.CFG",
           "# drives of the test\n"
           "E=" + t.host("work") + ",label=work\r\n"
           "\n"
           "; a comment\n"
           "F=" + t.host("work/deep") + "\n"
           "nonsense\n");
    std::string errors;
    EXPECT_EQ(dos_read_drive_file(t.host("prog/QMDRIVES.CFG"), &errors), -1);
    EXPECT_NE(errors.find(":6:"), std::string::npos) << errors;
    EXPECT_EQ(dos_drive_info('E').label, "WORK");
    EXPECT_TRUE(dos_drive_info('F').mapped);
    // A host path belongs to the drive with the longest root.
    std::string dos;
    EXPECT_EQ(dos_full_path(t.host("work/deep/x"), dos), 0);
    EXPECT_EQ(dos, "F:\\x");
    EXPECT_EQ(dos_full_path(t.host("work/y"), dos), 0);
    EXPECT_EQ(dos, "E:\\y");
    // A missing drive file is not an error.
    EXPECT_EQ(dos_read_drive_file(t.host("prog/none.cfg"), &errors), 0);
}

// The program folder holds a drive file mapping E: to the tree; dos_init turns the host's current
// directory into the start path E:\\STARTH~1\\SUB and makes E current, with C: mapped and D: at /
// labelled SYSTEM.
TEST(DosDrives, InitTakesTheStartDirectory) {
    DosTree t;
    t.dir("start here/sub");
    t.dir("prog");
    t.file("prog/QMDRIVES.CFG", "E=" + t.host("") + "\n");
    ASSERT_EQ(chdir(t.host("start here/sub").c_str()), 0);
    std::string errors;
    ASSERT_EQ(dos_init(t.host("prog"), &errors), 0) << errors;
    EXPECT_EQ(dos_start_path(), "E:\\STARTH~1\\SUB");
    EXPECT_EQ(dos_get_drive(), 'E');
    EXPECT_TRUE(dos_drive_info('C').mapped);
    EXPECT_EQ(dos_drive_info('D').root, "/");
    std::string label;
    EXPECT_EQ(dos_volume_label('D', label), 0);
    EXPECT_EQ(label, "SYSTEM");
    EXPECT_EQ(dos_volume_label('C', label), 0);
    EXPECT_FALSE(label.empty());
    EXPECT_LE(label.size(), 11u);
}
