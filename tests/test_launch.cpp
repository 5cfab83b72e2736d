// The launching layer's text rules: keys of the command line field, the Run
// line's words, and handler command lines made into commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/line_entry.h"
#include "launch/programs.h"
#include "launch/run_shell.h"
#include "test_dos_fixture.h"

TEST(CommandLineField, KeysTyped)
{
    // keys are codes fed one at a time to command_line_key, and limit is the field length. Letters
    // come out upper-cased, and keys the field refuses (here '*', 127, 200 and 9) leave the text
    // unchanged.
    struct Case {
        std::vector<int> keys;
        size_t limit;
        std::string result;
    } cases[] = {
        {{'e', 'd', 'i', 't', ' ', 'r', '.', 't'}, 36, "EDIT R.T"},
        {{'-'}, 36, "-"},
        {{'*', '"', '\\', ':', '!', ')', '{', '~', 127, 200, 9}, 36, "\"\\:!){~"},
        {{'a', 'b', 8, 8, 8, 'c'}, 36, "C"},
        {std::vector<int>(37, 'x'), 36, std::string(36, 'X')},
        {std::vector<int>(50, 'x'), COMMAND_LINE_MAX, std::string(50, 'X')},
    };
    for (const auto& c : cases) {
        std::string text;
        // Backspace (8) on an empty field is ignored: 'a' and 'b' followed by three backspaces
        // leave the field empty, and 'c' then makes "C". The 37th 'x' is dropped at a limit of 36,
        // while COMMAND_LINE_MAX admits all 50.
        for (int k : c.keys)
            command_line_key(text, k, c.limit);
        EXPECT_EQ(text, c.result);
    }
}

TEST(RunLine, WordsAtEveryBlank)
{
    struct Case {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"EDIT README.TXT", {"EDIT", "README.TXT"}},
        {"A  B", {"A", "", "B"}},
        {"A ", {"A", ""}},
        {" A", {"", "A"}},
        {"A", {"A"}},
    };
    // run_words cuts at every single blank without merging them, so two blanks give an empty word
    // between them, and a blank at either end gives an empty word at that end.
    for (const auto& c : cases)
        EXPECT_EQ(run_words(c.line), c.words) << c.line;
}

TEST(HandlerCommand, NameIsPutIntoTheWordsAfterSplitting)
{
    // words is the split command after substitution, pause says whether !p was present, and output
    // is the file of a trailing > redirection, empty when there is none.
    struct Case {
        std::string action, name;
        std::vector<std::string> words;
        bool pause;
        std::string output;
    } cases[] = {
        {"c:\\tools\\show.exe !f !p", "photo.gif", {"c:\\tools\\show.exe", "photo.gif"}, true, ""},
        {"tar -tvf !f", "a b.tar", {"tar", "-tvf", "a b.tar"}, false, ""},
        {"view !f", "x\" >out;rm", {"view", "x\" >out;rm"}, false, ""},
        {"conv --in=!f !f.bak", "f.txt", {"conv", "--in=f.txt", "f.txt.bak"}, false, ""},
        {"lister !f >c:\\vizar.tmp", "a.zip", {"lister", "a.zip"}, false, "c:\\vizar.tmp"},
        // "!p" takes the character after it along.
        {"play !pX!f", "s.mp3", {"play", "s.mp3"}, true, ""},
        {"\"my viewer\" \"!f\"", "a.gif", {"my viewer", "a.gif"}, false, ""},
    };
    for (const auto& c : cases) {
        HandlerCommand h;
        // The name replaces each !f only after the action is split, so a blank, quote or shell
        // sign in it stays inside one word, and "!f.bak" becomes f.txt.bak.
        ASSERT_EQ(build_handler_command(c.action, c.name, h), 0) << c.action;
        EXPECT_EQ(h.command.words, c.words) << c.action;
        EXPECT_EQ(h.pause, c.pause) << c.action;
        EXPECT_EQ(h.command.output, c.output) << c.action;
    }
    HandlerCommand h;
    // An empty action and a > with no file after it both fail with -1.
    EXPECT_EQ(build_handler_command("", "a", h), -1);
    EXPECT_EQ(build_handler_command("prog !f >", "a", h), -1);
    // handler_program returns the first word of the action, or the whole action when it is a
    // single word.
    EXPECT_EQ(handler_program("/usr/bin/tar -tvf !f"), "/usr/bin/tar");
    EXPECT_EQ(handler_program("READ"), "READ");
}

// A file type's command line that writes the swap file works; one whose
// redirection leads into a read-only drive runs nothing.
TEST(HandlerCommand, RedirectionsGoThroughTheDriveMap)
{
    DosTree t;
    // E: is mapped read-only to the host directory e before any run, so the second case's append
    // into E: is refused.
    ASSERT_EQ(dos_map_drive("E=" + t.host("e") + ",ro"), 0);
    t.file("e/keep.txt", "keep\n");
    t.file("a.zip", "z");
    struct Case {
        std::string action, file, content;
        int result;
    } cases[] = {
        {"echo listed !f >c:\\vizar.tmp", "vizar.tmp", "listed " + t.host("a.zip") + "\n", 0},
        {"echo listed !f >>E:\\keep.txt", "e/keep.txt", "keep\n", -1},
    };
    for (const Case& c : cases) {
        HandlerCommand h;
        ASSERT_EQ(build_handler_command(c.action, "a.zip", h), 0) << c.action;
        // The first case writes its output through C: into vizar.tmp and returns 0. The second
        // returns -1 and keep.txt keeps its content, so nothing ran.
        EXPECT_EQ(run_parsed_command(h.command), c.result) << c.action;
        EXPECT_EQ(t.read(c.file), c.content) << c.action;
    }
}
