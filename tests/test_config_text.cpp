// Key comparison, number conversion and the text parser of QMANAGER.CFG.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "config/config_text.h"

namespace {

// One row of the prefix_matches table: the text, the key, how many characters are compared, and
// the result expected, where 0 means the text starts with the key and 1 means it does not.
struct PrefixCase {
    const char* text;
    const char* key;
    size_t n;
    int expected;
};

// Letters fold to one case, and other bytes must be equal, including those above 127. A text that
// ends inside the first n characters matches only if the key ends at the same place: "ab" against
// "ab" over 5 gives 0. Over 0 characters nothing is compared, so "x" against "y" matches.
TEST(ConfigPrefixMatches, TableOfCases)
{
    const PrefixCase cases[] = {
        {"TEXT_EDIT=\"nano\"", "TEXT_EDIT=", 10, 0},
        {"text_edit=\"nano\"", "TEXT_EDIT=", 10, 0},
        {"Max_Dir_Size=9", "max_DIR_size=", 13, 0},
        {"TEXT_EDIT", "TEXT_EDIT=", 10, 1},      // text ends before the key
        {"tex", "TEXT_EDIT=", 10, 1},
        {"txt", "TXT", 3, 0},
        {"tx", "txt", 3, 1},
        {"txt", "tx", 3, 1},
        {"ab", "ab", 5, 0},                        // both end together
        {"abc", "abd", 2, 0},                      // only n characters count
        {"abc", "abd", 3, 1},
        {"", "a", 1, 1},
        {"x", "y", 0, 0},
        {"[", "{", 1, 1},                          // only letters fold
        {"@", "`", 1, 1},
        {"\xe4", "\xc4", 1, 1},                    // bytes above 127 compare as they are
    };
    for (const PrefixCase& c : cases)
        EXPECT_EQ(prefix_matches(c.text, c.key, c.n), c.expected)
            << '"' << c.text << "\" vs \"" << c.key << "\" over " << c.n;
}

// The string_view literals keep the bytes after the NUL, and the NUL still ends the text. "ab\0cd"
// matches "ab" because both end after two characters, but not "abcd", which goes on where the text
// has stopped.
TEST(ConfigPrefixMatches, EmbeddedNulEndsTheText)
{
    using namespace std::string_view_literals;
    EXPECT_EQ(prefix_matches("ab\0cd"sv, "ab"sv, 4), 0);
    EXPECT_EQ(prefix_matches("ab\0cd"sv, "abcd"sv, 4), 1);
}

// The number is read from just after the first '='. A sign may follow spaces or tabs, and reading
// stops at the first byte that is not a digit, so "a=1=2" gives 1 and "a=42 junk" gives 42. With
// no digits, or no '=', the result is 0. Numbers past the int range come back as INT_MAX or
// INT_MIN.
TEST(ConfigKeyValue, TableOfCases)
{
    const struct {
        const char* line;
        int expected;
    } cases[] = {
        {"xspeed=102;", 102},
        {"xspeed=102", 102},                 // no semicolon
        {"a= -5;", -5},
        {"a=\t+7;", 7},
        {"a=abc;", 0},
        {"a=;5", 0},
        {"a=12;34", 12},
        {"a=1=2", 1},
        {"a=42 junk", 42},
        {"no key here", 0},
        {"a=", 0},
        {"a=99999999999;", INT_MAX},
        {"a=-99999999999;", INT_MIN},
        {"a=2147483647", INT_MAX},
        {"a=-2147483648", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_value(c.line), c.expected) << c.line;
}

// Lines split at '\n', and a '\r' before it or at the very end is dropped. A trailing newline adds
// no empty last line, but an empty line in between stays ("a\n\n" gives "a" and ""). A NUL ends a
// line's text, and the bytes after it up to the newline are skipped.
TEST(ConfigLines, LineEndsNulBytesAndLength)
{
    using namespace std::string_view_literals;
    EXPECT_TRUE(config_lines("").empty());
    EXPECT_EQ(config_lines("a\r\nb\nc"), (std::vector<std::string_view>{"a", "b", "c"}));
    EXPECT_EQ(config_lines("a\n\n"), (std::vector<std::string_view>{"a", ""}));
    EXPECT_EQ(config_lines("a\r"), (std::vector<std::string_view>{"a"}));
    EXPECT_EQ(config_lines("ab\0cd\nx"sv), (std::vector<std::string_view>{"ab", "x"}));
    std::string long_line(500, 'x');
    std::string text = long_line + "\r\nnext";
    auto lines = config_lines(text);
    ASSERT_EQ(lines.size(), 2u);
    // The 500-character line is cut to CONFIG_LINE_MAX. Its remainder does not become a line of
    // its own, so "next" is the second line.
    EXPECT_EQ(lines[0].size(), CONFIG_LINE_MAX);
    EXPECT_EQ(lines[1], "next");
}

// Table entries between the start byte and the end byte.
std::vector<std::string> entries(const TypeTable& t)
{
    // A TypeTable is a 0 start byte, then entries each closed by a 0 byte, then 0xFF. For example
    // {0,'t','x','t',0,'R','E','A','D',0,0xFF} gives "txt" and "READ". Damage fails the calling
    // test, but whatever was gathered is still returned.
    std::vector<std::string> out;
    EXPECT_GE(t.size(), 2u);
    EXPECT_EQ(t.front(), 0);
    EXPECT_EQ(t.back(), 0xFF);
    std::string cur;
    // The loop leaves out the start byte and the end byte.
    for (size_t i = 1; i + 1 < t.size(); i++) {
        EXPECT_NE(t[i], 0xFF) << "end byte inside the table";
        if (t[i] == 0) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(t[i]);
        }
    }
    EXPECT_TRUE(cur.empty()) << "last entry without its 0 byte";
    return out;
}

// Gathers what parse_config_text fills in: the settings, the message log, and one flag for each
// program whose path is exactly "none".
struct Parsed {
    Settings s;
    std::string log;
    std::array<bool, PROGRAM_COUNT> none{};
};

// Parsing starts from the given settings, so a test can check which fields the text leaves as they
// were.
Parsed parse(std::string_view text, Settings start = {})
{
    Parsed p{start, {}, {}};
    parse_config_text(text, p.s, p.log, p.none);
    return p;
}

using Strings = std::vector<std::string>;

// Keys match in either case, and only the first line with a key counts. The value is the text
// between the quotes; without a closing quote it runs to the line's end, and text after the
// closing quote is ignored. PKZIP's first line has no quote, so the message is logged and the
// value stays empty, even though a later line is quoted.
TEST(ConfigParse, ProgramPaths)
{
    Parsed p = parse("; comment\n"
                     "text_edit=\"nano\"\n"
                     "TEXT_EDIT=\"vi\"\n"          // only the first line counts
                     "HEX_EDIT=\"hexedit\n"        // no closing quote: to the end
                     "SHELL=\"/bin/bash\" trailing\n"
                     "FORMAT=\"none\"\n"
                     "RELABEL=\"NONE\"\n"          // "none" compares exactly
                     "PKZIP=zip\n"                 // no quote: message, unchanged
                     "PKZIP=\"zip\"\n");
    EXPECT_EQ(p.s.TEXT_EDIT, "nano");
    EXPECT_EQ(p.s.HEX_EDIT, "hexedit");
    EXPECT_EQ(p.s.SHELL, "/bin/bash");
    EXPECT_EQ(p.s.FORMAT, "none");
    EXPECT_EQ(p.s.RELABEL, "NONE");
    EXPECT_EQ(p.s.PKZIP, "");
    EXPECT_EQ(p.s.PKUNZIP, "");
    EXPECT_TRUE(p.none[8]);    // FORMAT
    EXPECT_FALSE(p.none[7]);   // RELABEL
    // The log always ends with the four section counts, all zero here because the text has no
    // sections.
    EXPECT_EQ(p.log, "Reading configuration file:\n"
                     "'PKZIP=' definition not found in QMANAGER.CFG!\n"
                     "0 FILETYPES\n0 SHOW types\n0 PLAY types\n0 highlighted types\n");
}

// The unquoted first TEXT_EDIT line is the one that counts, so the quoted second line is never
// read and the starting value "old" stays.
TEST(ConfigParse, FirstKeyLineWithoutQuoteHidesTheSecond)
{
    Settings start;
    start.TEXT_EDIT = "old";
    Parsed p = parse("TEXT_EDIT=nano\nTEXT_EDIT=\"vi\"\n", start);
    EXPECT_EQ(p.s.TEXT_EDIT, "old");
    EXPECT_NE(p.log.find("TEXT_EDIT not defined in QMANAGER.CFG!\n"), std::string::npos);
}

// A section opens at a line that starts with "FILETYPES:", whatever follows on that line, and
// closes at "#". Each line with '=' adds two entries: the name before '=', and either the quoted
// text or the first word of an unquoted value. An empty name stays, as "=READ" shows. The section
// reopened at the end runs to the end of the file.
TEST(ConfigParse, FileTypes)
{
    Parsed p = parse("FILETYPES: anything here\n"
                     "txt=READ\n"
                     "gif=\"/usr/bin/xdg-open !f\" comment\n"
                     "c=TEXT_EDIT rest ignored\n"
                     "\n"                           // no '=': not an entry
                     "just words\n"
                     "=READ\n"
                     "mp3=\"mpg123 !f !p\n"         // unclosed quote: to the end
                     "#\n"
                     "zip=LIST_ZIP\n"               // outside the section
                     "filetypes:\n"                 // a second section joins
                     "Zip=list_zip\n");             // ends with the file
    EXPECT_EQ(entries(p.s.FileTypeTable),
              (Strings{"txt", "READ", "gif", "/usr/bin/xdg-open !f", "c", "TEXT_EDIT", "", "READ",
                       "mp3", "mpg123 !f !p", "Zip", "list_zip"}));
    // The six pairs make up the twelve entries above.
    EXPECT_NE(p.log.find("\n6 FILETYPES\n"), std::string::npos);
}

TEST(ConfigParse, ShowAndPlayLists)
{
    // Each line in a SHOW or PLAY section adds its first word, and empty lines add nothing. A
    // second SHOW section adds to the same list after the PLAY section has come between, which
    // makes four SHOW types.
    Parsed p = parse("SHOW:\ngif\njpg  the rest\njpeg\n\np\n#\n"
                     "PLAY:\nmp3\n#\nSHOW:\npcx\n");
    EXPECT_EQ(entries(p.s.ViewTypeList), (Strings{"gif", "jpg", "p", "pcx"}));
    EXPECT_EQ(entries(p.s.PlayTypeList), (Strings{"mp3"}));
    EXPECT_NE(p.log.find("\n4 SHOW types\n1 PLAY types\n"), std::string::npos);
}

TEST(ConfigParse, HighlightColoursAndExtensionEntries)
{
    // The first NORMAL, DIRECTORIES and STRUCTURES lines set colours from the low 8 bits of their
    // values, so 300 gives 44. Every line with '=' is also stored as an entry, cut at the first
    // space. highlight_types is the index of the 0 byte that closes the STRUCTURES entry. Lines
    // after that entry are extension entries, so NORMAL=99 leaves NORMAL at 30.
    Parsed p = parse("HLIGHTS:\n"
                     "normal=30 comment\n"
                     "DIRECTORIES=300\n"           // low 8 bits
                     "STRUCTURES=60\n"
                     "NORMAL=99\n"                 // after STRUCTURES: an extension entry
                     "zip=57\n"
                     "no equals sign\n"
                     "#\n");
    EXPECT_EQ(p.s.NORMAL, 30);
    EXPECT_EQ(p.s.DIRECTORIES, 300 & 0xFF);
    EXPECT_EQ(p.s.STRUCTURES, 60);
    EXPECT_EQ(entries(p.s.HighlightTable),
              (Strings{"normal=30", "DIRECTORIES=300", "STRUCTURES=60", "NORMAL=99", "zip=57"}));
    const TypeTable& t = p.s.HighlightTable;
    ASSERT_LT(p.s.highlight_types, t.size());
    EXPECT_EQ(t[p.s.highlight_types], 0);
    // Reads the entry that starts just after highlight_types, up to its 0 byte.
    std::string after(reinterpret_cast<const char*>(&t[p.s.highlight_types + 1]));
    EXPECT_EQ(after, "NORMAL=99");
    EXPECT_NE(p.log.find("\n5 highlighted types\n"), std::string::npos);
}

TEST(ConfigParse, HighlightsWithoutStructuresStartAtTheTable)
{
    // Without STRUCTURES, DIRECTORIES and STRUCTURES keep the defaults of Settings, 51 and 55.
    // highlight_types stays 0, the start byte, so extension entries begin with the first entry.
    Parsed p = parse("HLIGHTS:\nNORMAL=40\nexe=12\n");
    EXPECT_EQ(p.s.NORMAL, 40);
    EXPECT_EQ(p.s.DIRECTORIES, 51);
    EXPECT_EQ(p.s.STRUCTURES, 55);
    EXPECT_EQ(p.s.highlight_types, 0u);
}

// Value keys are found at the start of a line, in either case, even inside sections. A later line
// replaces an earlier one, so tab_size ends at 4 and xspeed at 60. A value that is not a number
// reads as 0, and keys missing from the text keep their starting values.
TEST(ConfigParse, ValueKeys)
{
    Settings start;
    start.blank_time = 77;   // not in the file: kept
    Parsed p = parse("date_bchar='-'\n"
                     "Max_Dir_Size=500;\n"
                     "double_click_time=20;\n"
                     "ask_delete=0;\n"
                     "ask_overwrite=0;\n"
                     "status_delay=300;\n"
                     "show_copy_progress=0;\n"
                     "attrib_check_shape=2;\n"
                     "tab_size=3;\n"
                     "quick=1;\n"
                     "system=1;\n"
                     "unconditional=0;\n"
                     "check_bad_clusters=1;\n"
                     "win_long_names=1;\n"
                     "smooth_scroll=0;\n"
                     "xspeed=50;\n"
                     "XSPEED=60\n"                 // a later line wins, no ';' needed
                     "yspeed=abc;\n"
                     "mouse_shape=7;\n"
                     "FILETYPES:\n"
                     "tab_size=4;\n"               // lines in sections count too
                     "#\n",
                     start);
    const Settings& s = p.s;
    EXPECT_EQ(s.date_bchar, '-');
    EXPECT_EQ(s.max_dir_size, 500);
    EXPECT_EQ(s.double_click_time, 20);
    EXPECT_EQ(s.ask_delete, 0);
    EXPECT_EQ(s.ask_overwrite, 0);
    EXPECT_EQ(s.status_delay, 300);
    EXPECT_EQ(s.show_copy_progress, 0);
    EXPECT_EQ(s.attrib_check_shape, 2);
    EXPECT_EQ(s.tab_size, 4);
    EXPECT_EQ(s.quick, 1);
    EXPECT_EQ(s.system, 1);
    EXPECT_EQ(s.unconditional, 0);
    EXPECT_EQ(s.check_bad_clusters, 1);
    EXPECT_EQ(s.win_long_names, 1);
    EXPECT_EQ(s.smooth_scroll, 0);
    EXPECT_EQ(s.xspeed, 60);
    EXPECT_EQ(s.yspeed, 0);
    EXPECT_EQ(s.mouse_shape, 7);
    EXPECT_EQ(s.blank_time, 77);
}

// Values past what the program counts to are brought within it; values
// inside stay as written, however odd.
TEST(ConfigParse, ValuesAreClampedToWhatTheProgramCounts)
{
    // A pointer to a member lets one table check several fields. BLANK_TIME_MAX is 35791394, since
    // 35791394 × 60 = 2147483640, so that value stays unchanged. 2147483597 is STATUS_DELAY_MAX,
    // INT32_MAX minus 50, and also stays. status_delay has no lower limit, but a negative
    // max_dir_size becomes 0.
    struct Case {
        const char* line;
        int32_t Settings::*field;
        int32_t value;
    } cases[] = {
        {"status_delay=2147483647;", &Settings::status_delay, STATUS_DELAY_MAX},
        {"status_delay=2147483597;", &Settings::status_delay, 2147483597},
        {"status_delay=-2147483648;", &Settings::status_delay, INT32_MIN},
        {"blank_time=2147483647;", &Settings::blank_time, BLANK_TIME_MAX},
        {"blank_time=35791394;", &Settings::blank_time, 35791394},
        {"blank_time=-2147483648;", &Settings::blank_time, BLANK_TIME_MIN},
        {"blank_time=0;", &Settings::blank_time, 0},
        {"max_dir_size=99999999999999999999;", &Settings::max_dir_size, MAX_DIR_SIZE_MAX},
        {"max_dir_size=2147483647;", &Settings::max_dir_size, MAX_DIR_SIZE_MAX},
        {"max_dir_size=100000000;", &Settings::max_dir_size, 100000000},
        {"max_dir_size=-99999999999999999999;", &Settings::max_dir_size, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.line).s.*c.field, c.value) << c.line;
    // These checks pin the limits. BLANK_TIME_MAX × 60 and BLANK_TIME_MIN × 60 − 3 both stay
    // inside int32, and STATUS_DELAY_MAX + 50 is exactly INT32_MAX.
    EXPECT_EQ(int64_t(BLANK_TIME_MAX) * 60, 2147483640);
    EXPECT_EQ(int64_t(BLANK_TIME_MIN) * 60 - 3, -2147483643);
    EXPECT_EQ(int64_t(STATUS_DELAY_MAX) + 50, INT32_MAX);
}

// The character is the one after the first quote. With nothing after it, the default '/' stays.
// With "''" the second quote itself becomes the separator.
TEST(ConfigParse, DateSeparatorWithoutCharacterKeepsTheOld)
{
    EXPECT_EQ(parse("date_bchar='").s.date_bchar, '/');
    EXPECT_EQ(parse("date_bchar=''").s.date_bchar, '\'');
}

// With no text, each table holds only its start and end bytes, the log still ends with four zero
// counts, and the value fields keep their defaults.
TEST(ConfigParse, EmptyTextGivesEmptyTablesAndZeroCounts)
{
    Parsed p = parse("");
    for (const TypeTable* t : {&p.s.FileTypeTable, &p.s.ViewTypeList, &p.s.PlayTypeList,
                               &p.s.HighlightTable})
        EXPECT_EQ(*t, (TypeTable{0, 0xFF}));
    EXPECT_EQ(p.log, "Reading configuration file:\n0 FILETYPES\n0 SHOW types\n"
                     "0 PLAY types\n0 highlighted types\n");
    Settings initial;
    EXPECT_EQ(p.s.xspeed, initial.xspeed);
    EXPECT_EQ(p.s.tab_size, initial.tab_size);
}

// The CRLF copy puts '\r' before every '\n'. The last highlight entry, "zip=3", shows that the
// '\r' is stripped rather than stored in the table.
TEST(ConfigParse, CrLfAndLfReadAlike)
{
    std::string lf = "TEXT_EDIT=\"nano\"\nFILETYPES:\ntxt=READ\ngif=\"xdg-open !f\"\n#\n"
                     "HLIGHTS:\nNORMAL=1\nSTRUCTURES=2\nzip=3\n#\nxspeed=9;\ndate_bchar=':'\n";
    std::string crlf;
    for (char c : lf) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    Parsed a = parse(lf);
    Parsed b = parse(crlf);
    EXPECT_EQ(a.s.TEXT_EDIT, b.s.TEXT_EDIT);
    EXPECT_EQ(a.s.FileTypeTable, b.s.FileTypeTable);
    EXPECT_EQ(a.s.HighlightTable, b.s.HighlightTable);
    EXPECT_EQ(a.s.highlight_types, b.s.highlight_types);
    EXPECT_EQ(b.s.xspeed, 9);
    EXPECT_EQ(b.s.date_bchar, ':');
    EXPECT_EQ(entries(b.s.HighlightTable).back(), "zip=3");
}

// The first line, 409 characters long, is cut, but xspeed=5 sits inside the part that is kept. The
// second line's kept part is only spaces, so yspeed keeps its default of 102. The cut drops
// TEXT_EDIT's closing quote, so its value is the CONFIG_LINE_MAX characters minus the 11 of
// `TEXT_EDIT="`.
TEST(ConfigParse, LongLinesAreCutTo298Characters)
{
    std::string pad(400, 'x');
    // The key sits at the start: read. The key past character 298: ignored,
    // it is not the start of a line of its own.
    Parsed p = parse("xspeed=5;" + pad + "\n" + std::string(CONFIG_LINE_MAX, ' ') +
                     "yspeed=9;\n" + "TEXT_EDIT=\"" + pad + "\"\n");
    EXPECT_EQ(p.s.xspeed, 5);
    EXPECT_EQ(p.s.yspeed, 102);
    EXPECT_EQ(p.s.TEXT_EDIT, std::string(CONFIG_LINE_MAX - 11, 'x'));
}

TEST(ConfigParse, NulAndEndBytesStayOutOfTheTables)
{
    using namespace std::string_view_literals;
    // A NUL ends the xspeed line at "1", and it leaves bin's value empty. A 0xFF byte ends a name
    // or a value as well, so neither kind of byte can reach a table, where either would break its
    // layout.
    Parsed p = parse("xspeed=1\0 7;\nFILETYPES:\nt\xffxt=RE\xff" "AD\nbin=\0READ\n#\n"sv);
    EXPECT_EQ(p.s.xspeed, 1);
    EXPECT_EQ(entries(p.s.FileTypeTable), (Strings{"t", "RE", "bin", ""}));
}

// The fixed seed repeats the same 300 inputs on every run. Each input has up to 199 pieces, about
// a third taken from headers and key fragments and the rest random bytes. Each table must still
// read cleanly, highlight_types must point at a 0 byte, and file type entries must come in pairs.
TEST(ConfigParse, GarbageNeverBreaksTheTables)
{
    std::mt19937 rng(1234);
    const char* pieces[] = {"FILETYPES:", "SHOW:", "PLAY:", "HLIGHTS:", "#", "=", "\"", "\n",
                            "\r\n", "STRUCTURES=", "NORMAL=", "xspeed=", "'", ";", " "};
    for (int round = 0; round < 300; round++) {
        std::string text;
        int n = static_cast<int>(rng() % 200);
        for (int i = 0; i < n; i++) {
            if (rng() % 3 == 0)
                text += pieces[rng() % std::size(pieces)];
            else
                text += static_cast<char>(rng() & 0xFF);
        }
        Parsed p = parse(text);
        for (const TypeTable* t : {&p.s.FileTypeTable, &p.s.ViewTypeList, &p.s.PlayTypeList,
                                   &p.s.HighlightTable})
            entries(*t);
        ASSERT_LT(p.s.highlight_types, p.s.HighlightTable.size());
        EXPECT_EQ(p.s.HighlightTable[p.s.highlight_types], 0);
        EXPECT_EQ(entries(p.s.FileTypeTable).size() % 2, 0u);
    }
}

// "presetN:" fills preset N−1 with values separated by commas, each kept in its low 8 bits. Values
// a line does not give keep their old contents, and preset2, which is absent, keeps its 9s.
TEST(ConfigPresetsText, ReadsValuesAndCurrentNumber)
{
    Preset p[8] = {};
    for (Preset& x : p)
        std::fill(std::begin(x.values), std::end(x.values), uint8_t{9});
    int32_t cur = 4;
    std::string line1 = "preset1:";
    for (int i = 0; i < 24; i++)
        line1 += std::to_string(i) + ",";
    parse_presets_text("CUR_PRESET=3;\n" + line1 + "\npreset3:1,2,300,\npreset9:5,\n", p, cur);
    EXPECT_EQ(cur, 3);
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(p[0].values[i], i);
    EXPECT_EQ(p[2].values[0], 1);
    EXPECT_EQ(p[2].values[2], 300 & 0xFF);
    EXPECT_EQ(p[2].values[3], 9);   // fewer than 24 values: the rest is kept
    EXPECT_EQ(p[1].values[0], 9);

    // A CUR_PRESET that is out of range, or not a number, resets the current preset to 1.
    for (const char* bad : {"cur_preset=9;", "cur_preset=0;", "cur_preset=x;"}) {
        cur = 5;
        parse_presets_text(bad, p, cur);
        EXPECT_EQ(cur, 1) << bad;
    }
}

// Lines before the first cur_preset line are kept, and that line and every line after it are
// dropped, "lost line" among them. Then come cur_preset, eight preset lines of 24 values each
// ending in ",", and an empty line.
TEST(ConfigPresetsText, BlockReplacesEverythingFromCurPreset)
{
    Preset p[8] = {};
    p[0].values[0] = 63;
    p[7].values[23] = 7;
    std::string out = write_presets_text("a\nb\ncur_preset=2;\npreset1:1,\nlost line\n", p, 5);
    std::string zeros;
    for (int i = 0; i < 24; i++)
        zeros += "0,";
    // Dropping one "0," from zeros leaves the 23 zeros that follow 63.
    std::string expected = "a\nb\ncur_preset=5;\npreset1:63," + zeros.substr(2) + "\n";
    for (int k = 2; k <= 7; k++)
        expected += "preset" + std::to_string(k) + ":" + zeros + "\n";
    // 46 characters are 23 "0," values, followed by preset8's last value, 7.
    expected += "preset8:" + zeros.substr(0, 46) + "7,\n\n";
    EXPECT_EQ(out, expected);

    // Reading the written block back gives the same current preset and values.
    Preset back[8] = {};
    int32_t cur = 0;
    parse_presets_text(out, back, cur);
    EXPECT_EQ(cur, 5);
    EXPECT_EQ(back[0].values[0], 63);
    EXPECT_EQ(back[7].values[23], 7);
}

// Without a cur_preset line the block is appended. An unfinished last line first gets an ending,
// and here the text's "\r\n" is used throughout. Empty text gets plain '\n'.
TEST(ConfigPresetsText, BlockIsAppendedOnItsOwnLineAndKeepsCrLf)
{
    Preset p[8] = {};
    std::string out = write_presets_text("a\r\nlast", p, 1);
    EXPECT_EQ(out.rfind("a\r\nlast\r\ncur_preset=1;\r\npreset1:", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 5), ",\r\n\r\n");
    EXPECT_EQ(write_presets_text("", p, 1).rfind("cur_preset=1;\npreset1:", 0), 0u);
}

TEST(ConfigRewriteText, ReplacesKeyLinesAndCopiesTheRest)
{
    EditorValues v;
    v.xspeed = 11;
    v.yspeed = 12;
    v.date_bchar = '_';
    v.max_dir_size = 13;
    v.double_click_time = 14;
    v.ask_delete = 0;
    v.status_delay = 15;
    v.show_copy_progress = 0;
    v.attrib_check_shape = 2;
    v.tab_size = 16;
    v.quick = 1;
    v.system = 1;
    v.unconditional = 0;
    v.check_bad_clusters = 1;
    v.win_long_names = 0;
    v.smooth_scroll = 0;
    v.blank_time = 17;
    v.mouse_shape = 18;
    // 602 characters: the line comes back whole, not cut to CONFIG_LINE_MAX as the parser cuts it.
    std::string long_line = "; " + std::string(600, 'z');
    // Every line that starts with one of the editor's keys, in either case, is rewritten in lower
    // case with the new value, and a trailing comment such as " mouse" is dropped. Duplicates are
    // rewritten too. Other lines keep their own endings, and the unfinished last line comes back
    // ending in "\r\n".
    std::string in = "; QMANAGER.CFG\r\n"
                     "XSPEED=1; mouse\n"
                     "yspeed=2;\n"
                     "date_bchar='/'\n"
                     "Max_Dir_Size=3000;\n"
                     "double_click_time=1;\n"
                     "ask_delete=1;\n"
                     "ask_overwrite=0;\n"            // not the editor's: unchanged
                     "status_delay=1;\n"
                     "show_copy_progress=1;\n"
                     "attrib_check_shape=1;\n"
                     "tab_size=1;\n"
                     "quick=0;\n"
                     "system=0;\n"
                     "unconditional=1;\n"
                     "check_bad_clusters=0;\n"
                     "win_long_names=1;\n"
                     "smooth_scroll=1;\n" +
                     long_line + "\n"
                     "blank_time=1;\r\n"
                     "mouse_shape=1;\n"
                     "xspeed=99;\n"
                     "TEXT_EDIT=\"nano\"\n"
                     "mouse_shape=5";                // last line without an end
    std::string expected = "; QMANAGER.CFG\r\n"
                           "xspeed=11;\n"
                           "yspeed=12;\n"
                           "date_bchar='_'\n"
                           "max_dir_size=13;\n"
                           "double_click_time=14;\n"
                           "ask_delete=0;\n"
                           "ask_overwrite=0;\n"
                           "status_delay=15;\n"
                           "show_copy_progress=0;\n"
                           "attrib_check_shape=2;\n"
                           "tab_size=16;\n"
                           "quick=1;\n"
                           "system=1;\n"
                           "unconditional=0;\n"
                           "check_bad_clusters=1;\n"
                           "win_long_names=0;\n"
                           "smooth_scroll=0;\n" +
                           long_line + "\n"
                           "blank_time=17;\r\n"
                           "mouse_shape=18;\n"
                           "xspeed=11;\n"
                           "TEXT_EDIT=\"nano\"\n"
                           "mouse_shape=18;\r\n";
    EXPECT_EQ(rewrite_settings_text(in, v), expected);
}

// A key counts only at the very start of a line and only when '=' follows it. Leading spaces, a
// semicolon, a bare key, or a key 300 characters in all leave the text unchanged.
TEST(ConfigRewriteText, KeysPastTheStartOfALineStayUntouched)
{
    EditorValues v;
    std::string in = " xspeed=1;\n;xspeed=1;\nxspeed\n" + std::string(300, ' ') + "xspeed=1;\n";
    EXPECT_EQ(rewrite_settings_text(in, v), in);
}

} // namespace
