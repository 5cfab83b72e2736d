// 8.3 names: which host names keep their name, and the aliases of the others.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"

// Each name is checked twice: by the validity test, and by whether a directory holding only that
// name gives it, upper-cased, as its own alias.
TEST(DosNames, ValidShortNames) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"README.TXT", true},   {"readme.txt", true},   {"ReadMe.Txt", true},
        {"A", true},            {"ABCDEFGH.IJK", true}, {"ABCDEFGHI", false},
        {"ABC.DEFG", false},    {"A.B.C", false},       {".bashrc", false},
        {"FOO.", false},        {"MY FILE.TXT", false}, {"X+Y.TXT", false},
        {"A~1.TXT", true},      {"$#!%&'()", true},     {"-@^_`{}~.A1", true},
        {"caf\xc3\xa9.txt", false}, {"", false},        {".", false},
        {"..", false},          {"a[1].txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_is_valid_83(c.name), c.valid) << c.name;
        // A directory listing keeps exactly the valid names (upper-cased).
        std::string upper = c.name;
        // Only ASCII letters are upper-cased; other bytes, such as those of UTF-8 é, stay as they
        // are.
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        EXPECT_EQ(dos_assign_short_names({c.name})[0] == upper, c.valid) << c.name;
    }
}

// Each row: the host names of one directory, and the 8.3 name each gets.
struct AliasCase {
    // expected[i] is the alias of names[i].
    std::vector<std::string> names;
    std::vector<std::string> expected;
};

TEST(DosNames, AliasesOfADirectory) {
    const std::string long255(255, 'a');
    // Aliases follow host-name byte order: "A.TXT" keeps its name, "A.txt" sorts before "a.txt"
    // and takes ~1; a valid name already shaped like an alias, LONGFI~1.TXT, keeps it and pushes
    // longfilename.txt to ~2.
    const AliasCase cases[] = {
        {{"readme.txt", "README.TXT"}, {"README~1.TXT", "README.TXT"}},
        {{"a.txt", "A.TXT", "A.txt"}, {"A~2.TXT", "A.TXT", "A~1.TXT"}},
        {{"longfilename.txt"}, {"LONGFI~1.TXT"}},
        {{"longfilename_b.txt", "longfilename_a.txt"}, {"LONGFI~2.TXT", "LONGFI~1.TXT"}},
        {{"longfilename.txt", "LONGFI~1.TXT"}, {"LONGFI~2.TXT", "LONGFI~1.TXT"}},
        {{"my file.txt"}, {"MYFILE~1.TXT"}},
        {{"a.b.c"}, {"AB~1.C"}},
        {{".bashrc"}, {"BASHRC~1"}},
        {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
        {{"x+y=z;[1].txt"}, {"X_Y_Z_~1.TXT"}},
        {{"caf\xc3\xa9.txt"}, {"CAF_~1.TXT"}},
        {{"\xff\xfe.bin"}, {"__~1.BIN"}},
        {{long255}, {"AAAAAA~1"}},
        {{"index.html"}, {"INDEX~1.HTM"}},
        {{"foo."}, {"FOO~1"}},
        {{"   "}, {"_~1"}},
        {{"..."}, {"_~1"}},
        {{"abc.defg"}, {"ABC~1.DEF"}},
        {{"ABCDEFGHI", "abcdefghij"}, {"ABCDEF~1", "ABCDEF~2"}},
        {{"new folder", "New Folder"}, {"NEWFOL~2", "NEWFOL~1"}},
    };
    for (const AliasCase& c : cases) {
        std::vector<std::string> got = dos_assign_short_names(c.names);
        EXPECT_EQ(got, c.expected) << c.names[0];
    }
}

// Once the number needs more digits the basis is cut to keep eight characters: ~9 fits DOCUME, ~10
// needs DOCUM, ~100 needs DOCU.
TEST(DosNames, NumbersGrowAndTheBasisShrinks) {
    std::vector<std::string> names;
    for (int i = 0; i < 120; ++i) {
        char buf[32];
        snprintf(buf, sizeof buf, "document%03d.text", i);
        names.push_back(buf);
    }
    std::vector<std::string> got = dos_assign_short_names(names);
    EXPECT_EQ(got[0], "DOCUME~1.TEX");
    EXPECT_EQ(got[8], "DOCUME~9.TEX");
    EXPECT_EQ(got[9], "DOCUM~10.TEX");
    EXPECT_EQ(got[98], "DOCUM~99.TEX");
    EXPECT_EQ(got[99], "DOCU~100.TEX");
    std::set<std::string> unique(got.begin(), got.end());
    EXPECT_EQ(unique.size(), names.size());
}

// 20000 names sharing basis and extension must all get unique aliases with at most eight
// characters before ".JPE", within two seconds.
TEST(DosNames, TwentyThousandSimilarNamesAreFastAndUnique) {
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) names.push_back("photograph_" + std::to_string(i) + ".jpeg");
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::string> got = dos_assign_short_names(names);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    std::set<std::string> unique(got.begin(), got.end());
    EXPECT_EQ(unique.size(), names.size());
    for (const std::string& a : got) {
        size_t dot = a.find('.');
        EXPECT_LE(dot, 8u) << a;
        EXPECT_EQ(a.substr(dot), ".JPE") << a;
    }
    EXPECT_LT(ms.count(), 2000);
}
