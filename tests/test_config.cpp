// QMANAGER.CFG on disk: the reader's console dialogue and program check,
// the writers' replacement of the file, and the shipped configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "config/config.h"
#include "config/config_text.h"
#include "dos/fs.h"
#include "support/qm_paths.h"

namespace fs = std::filesystem;

namespace {

int key_waits = 0;
// SetUp installs this in place of config_key_wait, so the reader's "Press any key to continue..."
// pause returns at once with key code 0 instead of blocking on the console.
uint16_t count_key_wait()
{
    key_waits++;
    return 0;
}

// Reads the whole file in binary mode so carriage returns survive for the CRLF checks;
// ShippedConfig asserts the result is non-empty, which is how an unreadable file shows up.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates and writes the exact bytes, "\r\n" included, so the reader sees the text precisely as
// the test spelled it.
void spit(const fs::path& p, std::string_view text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Gives each test a fresh directory of its own, points config_dir at it for the reader and the
// writers, and swaps in the counting key wait; TearDown undoes all three.
class ConfigFile : public ::testing::Test {
protected:
    fs::path dir;
    // Captured when the fixture is constructed, before SetUp swaps it, so TearDown can put the
    // real key wait back.
    uint16_t (*saved_key_wait)() = config_key_wait;

    void SetUp() override
    {
        // The random seed and the test name keep runs and tests apart; remove_all first clears
        // anything an aborted earlier run left behind.
        dir = fs::temp_directory_path() /
              ("qm_config_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The trailing slash matters: config_file_path appends the file name directly, as in
        // "/some/where/" plus "qmanager.tmp" in ConfigPath.
        config_dir = dir.string() + "/";
        config_key_wait = count_key_wait;
        key_waits = 0;
    }
    void TearDown() override
    {
        // With config_dir empty, config_file_path falls back to program_dir, so later tests are
        // not pointed at the directory removed next.
        config_dir.clear();
        config_key_wait = saved_key_wait;
        fs::remove_all(dir);
    }

    fs::path cfg() const { return dir / "QMANAGER.CFG"; }

    // Runs the reader on `text` into `s`; returns what it printed.
    std::string read(std::string_view text, Settings& s, int expected_result = 0)
    {
        // Stdout is captured because the reader prints its whole console dialogue, which callers
        // compare exactly; the return code is checked against expected_result.
        spit(cfg(), text);
        ::testing::internal::CaptureStdout();
        int r = read_config_into(s);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, expected_result);
        return out;
    }
};

// Every program present (bare names on PATH) except where a test says.
std::string programs(const std::string& text_edit = "sh")
{
    // "sh" is a bare name found on PATH, so those programs count as present; RELABEL and FORMAT
    // are "none", which the reader skips instead of reporting, so this text yields no "not found"
    // lines.
    return "PKUNZIP=\"sh\"\nPKZIP=\"sh\"\nP_ARJ=\"sh\"\nP_RAR=\"sh\"\nP_LHA=\"sh\"\n"
           "HEX_EDIT=\"sh\"\nTEXT_EDIT=\"" + text_edit + "\"\nRELABEL=\"none\"\n"
           "FORMAT=\"none\"\nSHELL=\"sh\"\n";
}

TEST_F(ConfigFile, MissingFileChangesNothingAndPrintsNothing)
{
    Settings s;
    s.TEXT_EDIT = "kept";
    s.xspeed = 5;
    ::testing::internal::CaptureStdout();
    // 1 means no configuration file; the preset reader and both writers answer 2 for the same
    // case, leave cur alone and must not create the file or its temporary.
    EXPECT_EQ(read_config_into(s), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(s.TEXT_EDIT, "kept");
    EXPECT_EQ(s.xspeed, 5);
    Preset p[8] = {};
    int32_t cur = 3;
    EXPECT_EQ(read_presets(p, cur), 2);
    EXPECT_EQ(cur, 3);
    EXPECT_EQ(rewrite_settings(EditorValues{}), 2);
    EXPECT_EQ(write_presets(p, 1), 2);
    EXPECT_FALSE(fs::exists(cfg()));
    EXPECT_FALSE(fs::exists(dir / "qmanager.tmp"));
}

TEST_F(ConfigFile, AllProgramsPresentGivesNoHintAndNoKeyWait)
{
    Settings s;
    // The four count lines read 0 because this text defines no type lists; no program line
    // appears, so no hint and no key wait follow.
    std::string out = read(programs() + "xspeed=40;\n", s);
    EXPECT_EQ(out, "Reading configuration file:\n0 FILETYPES\n0 SHOW types\n0 PLAY types\n"
                   "0 highlighted types\n");
    EXPECT_EQ(key_waits, 0);
    EXPECT_EQ(s.xspeed, 40);
    EXPECT_EQ(s.FORMAT, "none");
}

TEST_F(ConfigFile, EmptyFileReportsEveryProgramAndWaitsForAKey)
{
    Settings s;
    // An empty file reports each of the ten programs in a fixed order, and because the text editor
    // is among them the closing hint tells how to edit QMANAGER.CFG by hand.
    std::string out = read("", s);
    EXPECT_EQ(out, "Reading configuration file:\n"
                   "0 FILETYPES\n0 SHOW types\n0 PLAY types\n0 highlighted types\n"
                   "Text editor not found!\n"
                   "Hex editor not found!\n"
                   "Format program not found!\n"
                   "Relabel command not found!\n"
                   "Dos interpreter not found!\n"
                   "Pkzip-packer not found!\n"
                   "Pkunzip-unpacker not found!\n"
                   "ARJ-packer not found!\n"
                   "RAR-packer not found!\n"
                   "LHA-packer not found!\n"
                   "\n"
                   "Text editor not found: edit configuration file QMANAGER.CFG with some text\n"
                   "editor (like MS-Dos/Win95  EDIT.COM).\n"
                   "Press any key to continue...\n");
    EXPECT_EQ(key_waits, 1);
}

TEST_F(ConfigFile, MissingProgramWithAnEditorGivesTheOptionsHint)
{
    // Whether the editor is present or set to "none", a missing packer gets the options-button
    // hint; "none" is skipped, so no text editor line appears either way.
    for (const char* editor : {"sh", "none"}) {
        Settings s;
        key_waits = 0;
        std::string text = programs(editor);
        // 10 is the length of P_RAR="sh", so exactly that value is replaced with a name not on
        // PATH.
        text.replace(text.find("P_RAR=\"sh\""), 10, "P_RAR=\"qm-no-such-program-x\"");
        std::string out = read(text, s);
        EXPECT_NE(out.find("0 highlighted types\nRAR-packer not found!\n\n"
                           "Edit options: press options button in Quenzor Manager main screen and then\n"
                           "press 'filetypes' button.\n"
                           "Press any key to continue...\n"),
                  std::string::npos)
            << editor << "\n" << out;
        EXPECT_EQ(out.find("Text editor not found"), std::string::npos);
        EXPECT_EQ(key_waits, 1);
    }
}

TEST_F(ConfigFile, ProgramKindsAreCheckedTheirOwnWay)
{
    // A bare name is looked up on PATH; a path with '/' goes to file_exists.
    EXPECT_EQ(program_exists("sh"), 1);
    EXPECT_EQ(program_exists("qm-no-such-program-x"), 0);
    EXPECT_EQ(program_exists(""), 0);
    // program_exists itself treats "none" as absent; the reader is what passes over it.
    EXPECT_EQ(program_exists("none"), 0);   // only the reader skips "none"
    EXPECT_EQ(program_exists("/bin/sh"), 1);
    EXPECT_EQ(program_exists("/qm/no/such/program"), 0);
}

// Only the lower-case name exists; the writer must replace the file it found rather than create
// QMANAGER.CFG beside it.
TEST_F(ConfigFile, LowerCaseFileIsReadAndReplacedInPlace)
{
    fs::remove(cfg());
    spit(dir / "qmanager.cfg", programs() + "xspeed=33;\n");
    Settings s;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(read_config_into(s), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.xspeed, 33);

    EditorValues v;
    v.xspeed = 44;
    EXPECT_EQ(rewrite_settings(v), 1);
    EXPECT_NE(slurp(dir / "qmanager.cfg").find("xspeed=44;\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(cfg())) << "no upper-case twin appears";
}

TEST_F(ConfigFile, UpperCaseFileWinsOverLowerCase)
{
    // With both names present the upper-case file is read, so xspeed comes out 2, not 1.
    spit(dir / "qmanager.cfg", "xspeed=1;\n");
    Settings s;
    read(programs() + "xspeed=2;\n", s);
    EXPECT_EQ(s.xspeed, 2);
}

TEST_F(ConfigFile, WritersReplaceTheFileAndLeaveNoTemporary)
{
    // A CRLF comment line and an unknown key must pass through the rewrite untouched and in place.
    std::string text = "; mine\r\n" + programs() + "xspeed=1;\nunknown=3;\ncur_preset=2;\n";
    spit(cfg(), text);
    // The replacement must end with the original file's mode, checked after the rewrite below.
    fs::permissions(cfg(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    EditorValues v;
    v.xspeed = 21;
    EXPECT_EQ(rewrite_settings(v), 1);
    std::string after = slurp(cfg());
    EXPECT_EQ(after.rfind("; mine\r\n", 0), 0u);
    EXPECT_NE(after.find("\nxspeed=21;\nunknown=3;\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "qmanager.tmp"));
    EXPECT_EQ(fs::status(cfg()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    Preset p[8] = {};
    // Preset 4 lives at index 3; one value is set so the round trip through write_presets and
    // read_presets can be seen.
    p[3].values[5] = 42;
    EXPECT_EQ(write_presets(p, 4), 1);
    Preset back[8] = {};
    int32_t cur = 0;
    EXPECT_EQ(read_presets(back, cur), 1);
    EXPECT_EQ(cur, 4);
    EXPECT_EQ(back[3].values[5], 42);
    // The settings lines keep their LF ends while the preset writer ends its cur_preset line with
    // CRLF.
    EXPECT_NE(slurp(cfg()).find("\nxspeed=21;\nunknown=3;\ncur_preset=4;\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "qmanager.tmp"));
}

TEST_F(ConfigFile, WriteFailureLeavesTheFileAsItWas)
{
    std::string text = programs() + "xspeed=1;\ncur_preset=1;\npreset1:1,\n";
    spit(cfg(), text);
    // The temporary file cannot be created: its name is taken by a directory.
    fs::create_directory(dir / "qmanager.tmp");
    // 3 means the temporary could not be written; the original stays byte for byte and the
    // blocking directory is left in place.
    EXPECT_EQ(rewrite_settings(EditorValues{}), 3);
    Preset p[8] = {};
    EXPECT_EQ(write_presets(p, 2), 3);
    EXPECT_EQ(slurp(cfg()), text);
    EXPECT_TRUE(fs::is_directory(dir / "qmanager.tmp"));
}

TEST_F(ConfigFile, WriteFailureInAReadOnlyDirectory)
{
    std::string text = "xspeed=1;\n";
    spit(cfg(), text);
    // Read and search only; the probe file shows whether the process can write here anyway, as
    // root can.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    bool writable = static_cast<bool>(std::ofstream(dir / "probe"));
    if (writable) {
        // Rights are restored before skipping so TearDown's remove_all can delete the directory.
        fs::permissions(dir, fs::perms::owner_all);
        GTEST_SKIP() << "running with rights that write into a read-only directory";
    }
    EXPECT_EQ(rewrite_settings(EditorValues{}), 3);
    Preset p[8] = {};
    EXPECT_EQ(write_presets(p, 1), 3);
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(slurp(cfg()), text);
}

TEST(ConfigDefaults, InstallDefaultsSetsTheStartUpTable)
{
    Settings s;
    // A non-trivial table and counts, so the test can see install_defaults reset them.
    s.FileTypeTable = {0, 'a', 0, 'b', 0, 0xFF};
    s.highlight_types = 3;
    s.smooth_scroll = 0;      // not part of the defaults: kept
    s.NORMAL = 9;
    s.P_ARJ = "x";
    install_defaults(s);
    EXPECT_EQ(s.PKUNZIP, "pkunzip");
    EXPECT_EQ(s.PKZIP, "pkzip");
    EXPECT_EQ(s.P_ARJ, "arj");
    EXPECT_EQ(s.P_RAR, "rar");
    EXPECT_EQ(s.P_LHA, "lha");
    EXPECT_EQ(s.TEXT_EDIT, "edit");
    EXPECT_EQ(s.HEX_EDIT, "hex");
    EXPECT_EQ(s.RELABEL, "label");
    EXPECT_EQ(s.FORMAT, "format");
    EXPECT_EQ(s.SHELL, "command.com");
    // Each table becomes only its leading 0 byte and the 0xFF end marker.
    for (const TypeTable* t : {&s.FileTypeTable, &s.ViewTypeList, &s.PlayTypeList,
                               &s.HighlightTable})
        EXPECT_EQ(*t, (TypeTable{0, 0xFF}));
    EXPECT_EQ(s.highlight_types, 0u);
    EXPECT_EQ(s.date_bchar, '/');
    EXPECT_EQ(s.max_dir_size, 3000);
    EXPECT_EQ(s.double_click_time, 16);
    EXPECT_EQ(s.ask_delete, 1);
    EXPECT_EQ(s.ask_overwrite, 1);
    EXPECT_EQ(s.status_delay, 220);
    EXPECT_EQ(s.show_copy_progress, 1);
    EXPECT_EQ(s.attrib_check_shape, 1);
    EXPECT_EQ(s.tab_size, 4);
    EXPECT_EQ(s.quick, 0);
    EXPECT_EQ(s.system, 0);
    EXPECT_EQ(s.unconditional, 1);
    EXPECT_EQ(s.check_bad_clusters, 0);
    EXPECT_EQ(s.win_long_names, 0);
    EXPECT_EQ(s.smooth_scroll, 0);
    EXPECT_EQ(s.NORMAL, 9);
}

TEST(ConfigPath, FollowsTheSetDirectoryThenProgramDir)
{
    // A set config_dir takes precedence; once cleared, program_dir is used.
    config_dir = "/some/where/";
    EXPECT_EQ(config_file_path("qmanager.tmp"), "/some/where/qmanager.tmp");
    config_dir.clear();
    std::string saved = program_dir;
    program_dir = "/opt/qm/";
    EXPECT_EQ(config_file_path("QMANAGER.CFG"), "/opt/qm/QMANAGER.CFG");
    program_dir = saved;
}

// --- the shipped configuration ---------------------------------------------

class ShippedConfig : public ::testing::Test {
protected:
    fs::path shipped = fs::path(QM_TEST_DIR) / ".." / "dist" / "QMANAGER.CFG";
    std::string text = slurp(shipped);
};

TEST_F(ShippedConfig, ReadsWithoutASingleProblem)
{
    ASSERT_FALSE(text.empty()) << shipped;
    Settings s;
    std::string log;
    std::array<bool, PROGRAM_COUNT> none{};
    parse_config_text(text, s, log, none);
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("not defined"), std::string::npos) << log;

    std::string missing;
    // Each program key names its Settings member through a member pointer; every one must be set
    // by the shipped file.
    for (const ProgramKey& k : program_keys) {
        const std::string& path = s.*k.field;
        ASSERT_FALSE(path.empty()) << k.key;
        if (path != "none" && !program_exists(path))
            missing += " " + path;
    }
    // Paths in the shipped file that are not installed on this machine skip the test instead of
    // failing it.
    if (!missing.empty())
        GTEST_SKIP() << "not installed:" << missing;

    // Appending an empty path adds the trailing slash config_file_path needs.
    config_dir = (shipped.parent_path() / "").string();
    uint16_t (*saved_key_wait)() = config_key_wait;
    config_key_wait = count_key_wait;
    key_waits = 0;
    ::testing::internal::CaptureStdout();
    Settings read_back;
    EXPECT_EQ(read_config_into(read_back), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    // This test is outside the ConfigFile fixture, so it restores config_dir and the key wait by
    // hand.
    config_dir.clear();
    config_key_wait = saved_key_wait;
    EXPECT_EQ(out.find("not found"), std::string::npos) << out;
    EXPECT_EQ(key_waits, 0);
}

TEST_F(ShippedConfig, HoldsEveryKeyAndAGoodPresetBlock)
{
    std::vector<std::string_view> lines = config_lines(text);
    const char* keys[] = {"date_bchar='", "max_DIR_size=", "Double_click_time=", "ask_delete=",
                          "ask_overwrite=", "status_delay=", "show_copy_progress=",
                          "attrib_check_shape=", "tab_size=", "quick=", "system=",
                          "unconditional=", "check_bad_clusters=", "win_long_names=",
                          "smooth_scroll=", "xspeed=", "yspeed=", "mouse_shape=", "blank_time="};
    for (const char* key : keys) {
        int n = 0;
        for (std::string_view l : lines)
            n += prefix_matches(l, key, strlen(key)) == 0;
        EXPECT_EQ(n, 1) << key;
    }
    EXPECT_EQ(text.find('\r'), std::string::npos) << "the shipped file uses LF line ends";

    Settings s;
    std::string log;
    std::array<bool, PROGRAM_COUNT> none{};
    parse_config_text(text, s, log, none);
    EXPECT_EQ(s.win_long_names, 1);
    EXPECT_EQ(s.NORMAL, 22);
    EXPECT_EQ(s.DIRECTORIES, 51);
    EXPECT_EQ(s.STRUCTURES, 55);
    EXPECT_GT(s.highlight_types, 0u);

    // The preset block is the end of the file, as the preset writer leaves it.
    Preset p[8] = {};
    int32_t cur = 0;
    parse_presets_text(text, p, cur);
    EXPECT_EQ(cur, 1);
    // Writing the parsed presets back must reproduce the text exactly, so the block already stands
    // at the end in the writer's own form.
    EXPECT_EQ(write_presets_text(text, p, cur), text);
    for (int k = 0; k < 8; k++)
        for (uint8_t v : p[k].values)
            EXPECT_LE(v, 63) << "preset " << k + 1;
}

TEST_F(ShippedConfig, FileTypeHandlersExist)
{
    Settings s;
    std::string log;
    std::array<bool, PROGRAM_COUNT> none{};
    parse_config_text(text, s, log, none);
    const TypeTable& t = s.FileTypeTable;
    const char* words[] = {"READ", "TEXT_EDIT", "HEX_EDIT", "LIST_ZIP", "LIST_ARJ", "LIST_RAR",
                           "LIST_LHA"};
    std::string missing;
    size_t i = 1;
    int count = 0;
    // Byte 0 is a lead byte, then NUL-terminated extension and action pairs until 0xFF; for
    // {0,'a',0,'b',0,0xFF}, ext "a" moves i to 3, action "b" to 5, and t[5] ends the loop with
    // count 1.
    while (i < t.size() && t[i] != 0xFF) {
        std::string ext(reinterpret_cast<const char*>(&t[i]));
        i += ext.size() + 1;
        std::string action(reinterpret_cast<const char*>(&t[i]));
        i += action.size() + 1;
        count++;
        bool keyword = false;
        for (const char* w : words)
            keyword = keyword || prefix_matches(action, w, strlen(w)) == 0;
        if (keyword)
            continue;
        // The program is the action up to its first space; any action that is not a keyword must
        // give an absolute path.
        std::string program = action.substr(0, action.find(' '));
        EXPECT_EQ(program[0], '/') << ext << ": handlers name their program by full path";
        if (!fs::exists(program))
            missing += " " + program;
    }
    EXPECT_GT(count, 20);
    if (!missing.empty())
        GTEST_SKIP() << "not installed:" << missing;
}

} // namespace
