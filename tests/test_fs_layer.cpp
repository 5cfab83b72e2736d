// The file-system layer: path helpers and the long-name calls.
#include "test_dos_fixture.h"

#include <cstring>

#include "dos/fs.h"

TEST(FsPaths, PathUpAndAppend) {
    struct Up {
        const char* in;
        const char* out;
    } ups[] = {
        {"C:\\", "C:\\"},         {"C:\\A", "C:\\"},           {"C:\\A\\B", "C:\\A"},
        {"C:\\DIR\\SUB", "C:\\DIR"}, {"C:\\A\\B\\", "C:\\A\\B"}, {"X", "X"},
        {"\\A", "\\A"},
    };
    // Each case checks both the char-buffer and the std::string form of path_up, which must agree.
    for (const Up& u : ups) {
        char buf[PATH_BUFFER];
        strcpy(buf, u.in);
        path_up(buf);
        EXPECT_STREQ(buf, u.out) << u.in;
        std::string s = u.in;
        path_up(s);
        EXPECT_EQ(s, u.out) << u.in;
    }
    struct Append {
        const char* path;
        const char* name;
        const char* out;
    } appends[] = {
        {"C:\\", "A", "C:\\A"},
        {"C:\\DIR", "SUB", "C:\\DIR\\SUB"},
        {"C:\\DIR\\", "SUB", "C:\\DIR\\SUB"},
    };
    for (const Append& a : appends) {
        char buf[PATH_BUFFER];
        strcpy(buf, a.path);
        EXPECT_EQ(path_append(buf, a.name), 0);
        EXPECT_STREQ(buf, a.out);
        std::string s = a.path;
        path_append(s, a.name);
        EXPECT_EQ(s, a.out);
    }
}

TEST(FsPaths, AppendNeverOverflows) {
    char buf[PATH_BUFFER];
    // A base of 3 + 490 = 493 characters.
    std::string base = "C:\\" + std::string(490, 'A');
    strcpy(buf, base.c_str());
    // 493 + 1 + 11 + 1 = 506 bytes do not fit, so the call returns -1 and leaves the buffer as it
    // was. Together with the next call, this bounds PATH_BUFFER between 498 and 505.
    EXPECT_EQ(path_append(buf, "TOOLONGNAME"), -1);
    EXPECT_EQ(std::string(buf), base);
    EXPECT_EQ(path_append(buf, "SIX"), 0);   // 493 + 1 + 3 + zero = 498 bytes
    EXPECT_EQ(strlen(buf), 497u);
    char small[8] = "C:\\";
    // "C:\" already ends with a separator, so 3 + 4 + 1 = 8 bytes fill the buffer exactly. Adding
    // "\E" would need 10.
    EXPECT_EQ(path_append(small, "ABCD", sizeof small), 0);
    EXPECT_EQ(path_append(small, "E", sizeof small), -1);
    EXPECT_STREQ(small, "C:\\ABCD");
}

TEST(FsLongNames, FindRenameMakeDelete) {
    DosTree t;
    t.file("Long File Name.txt", "x");
    t.file("README.TXT");
    t.file("lower.txt");
    // lfn_available reports 0 on this fixture before any long-name call.
    EXPECT_EQ(lfn_available(), 0);
    struct Case {
        const char* path;
        const char* long_name;
        const char* short_name;
    } cases[] = {
        {"C:\\LONGFI~1.TXT", "Long File Name.txt", "LONGFI~1.TXT"},
        {"C:\\long file name.TXT", "Long File Name.txt", "LONGFI~1.TXT"},
        {"C:\\readme.txt", "README.TXT", ""},
        {"C:\\LOWER.TXT", "lower.txt", "LOWER.TXT"},
        {"C:\\missing.txt", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        char l[260] = "untouched", s[14] = "untouched";
        int h = lfn_find_names(c.path, l, s);
        // A missing name returns -1 and leaves the buffers untouched.
        if (c.long_name == nullptr) {
            EXPECT_EQ(h, -1) << c.path;
            EXPECT_STREQ(l, "untouched");
            continue;
        }
        EXPECT_GT(h, 0) << c.path;
        EXPECT_STREQ(l, c.long_name) << c.path;
        EXPECT_STREQ(s, c.short_name) << c.path;
        // Each successful find returns a positive handle, which is released here.
        lfn_find_close(h);
    }
    EXPECT_EQ(lfn_mkdir("C:\\My Documents"), 0);
    EXPECT_TRUE(t.exists("My Documents"));
    // Making an existing directory fails.
    EXPECT_EQ(lfn_mkdir("C:\\My Documents"), -1);
    // The target directory is named through its short alias, while the new file name is long.
    EXPECT_EQ(lfn_rename("C:\\LONGFI~1.TXT", "C:\\MYDOCU~1\\A much longer name.text"), 0);
    EXPECT_TRUE(t.exists("My Documents/A much longer name.text"));
    EXPECT_EQ(lfn_unlink("C:\\My Documents\\A much longer name.text"), 0);
    // Unlinking a second time fails, because the file is gone.
    EXPECT_EQ(lfn_unlink("C:\\My Documents\\A much longer name.text"), -1);
    EXPECT_TRUE(file_exists("C:\\README.TXT"));
    // file_exists accepts a host path as well as a DOS path. It is false for a directory, a
    // missing name and an empty string.
    EXPECT_TRUE(file_exists(t.host("README.TXT")));
    EXPECT_FALSE(file_exists("C:\\MYDOCU~1"));     // a folder
    EXPECT_FALSE(file_exists("C:\\NOPE"));
    EXPECT_FALSE(file_exists(""));
}

// 255-byte names go through the 260-byte buffer whole.
TEST(FsLongNames, LongestHostName) {
    DosTree t;
    // 251 + 4 = 255 bytes, which with the terminating zero fits the 260-byte buffer.
    std::string name(251, 'n');
    name += ".txt";
    t.file(name);
    char l[260], s[14];
    ASSERT_GT(lfn_find_names("C:\\NNNNNN~1.TXT", l, s), 0);
    EXPECT_EQ(std::string(l), name);
    EXPECT_STREQ(s, "NNNNNN~1.TXT");
}
