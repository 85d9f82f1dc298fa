// The view command string: tokens, switches, numbers and the end rules.
#include "engine/jobs/command_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/engine_state.h"
#include "engine/base/file_window.h"
#include "tests/support/test_support.h"

namespace {

using engine::JobContext;

// Every field of the context by name, as text, so one table row can name the
// fields it expects and every other field is checked against its default.
const std::map<std::string, std::function<std::string(const JobContext&)>>& fields() {
    // Built once at first use. The macros below turn each field's name into both the key and the
    // code that reads it, so the two cannot drift apart. A field missing from this table is not
    // checked at all, so a new one in JobContext needs a row here.
    static const std::map<std::string, std::function<std::string(const JobContext&)>> table = {
#define NUMBER_FIELD(name) {#name, [](const JobContext& j) { return std::to_string(j.name); }}
#define TEXT_FIELD(name) {#name, [](const JobContext& j) { return std::string(j.name.view()); }}
        NUMBER_FIELD(adapter),       NUMBER_FIELD(mode),           NUMBER_FIELD(win_left),
        NUMBER_FIELD(win_top),       NUMBER_FIELD(win_right),      NUMBER_FIELD(win_bottom),
        NUMBER_FIELD(key_ascii),     NUMBER_FIELD(key_scan),       NUMBER_FIELD(back_color),
        TEXT_FIELD(file_name),       NUMBER_FIELD(palette_mode),   NUMBER_FIELD(scale_mode),
        NUMBER_FIELD(set_mode),      NUMBER_FIELD(result),         NUMBER_FIELD(text_overlay),
        NUMBER_FIELD(verify),        NUMBER_FIELD(graphics_only),  NUMBER_FIELD(file_offset),
        NUMBER_FIELD(file_length),   TEXT_FIELD(font_file),        NUMBER_FIELD(font_native),
        NUMBER_FIELD(keep_font),     NUMBER_FIELD(page_number),    NUMBER_FIELD(is_dcx),
        NUMBER_FIELD(palette_given), NUMBER_FIELD(crop_top),       NUMBER_FIELD(crop_bottom),
        NUMBER_FIELD(crop_left),     NUMBER_FIELD(crop_right),     NUMBER_FIELD(crop_rows),
        NUMBER_FIELD(crop_cols),     NUMBER_FIELD(font_needed),    NUMBER_FIELD(pan_mode),
        NUMBER_FIELD(pan_wide),      NUMBER_FIELD(load_palette),   NUMBER_FIELD(clear_window),
        TEXT_FIELD(mem_name),        NUMBER_FIELD(mem_mode),       NUMBER_FIELD(mem_kind),
        NUMBER_FIELD(tiff_fix),      NUMBER_FIELD(mode_given), NUMBER_FIELD(adapter_given),
        NUMBER_FIELD(mode_was_unset),
#undef NUMBER_FIELD
#undef TEXT_FIELD
    };
    return table;
}

// The context of a command string without switches, on a super-VGA.
const std::map<std::string, std::string>& defaults() {
    // Holds just the fields whose default is not 0; expect_context takes 0 for the rest.
    static const std::map<std::string, std::string> table = {
        {"adapter", "-1"},   {"mode", "41"},        {"win_right", "-1"},  {"win_bottom", "-1"},
        {"file_name", ""},   {"palette_mode", "1"}, {"set_mode", "1"},    {"file_length", "-1"},
        {"font_file", ""},   {"page_number", "1"},  {"crop_bottom", "-1"}, {"crop_right", "-1"},
        {"mem_name", ""},    {"mem_mode", "3"},
    };
    return table;
}

struct ParseCase {
    std::string command;
    std::map<std::string, std::string> expected;  // fields that differ from the defaults
};

// Compares the whole context and not just the fields a row names, so a switch that changes
// something it should leave alone fails too.
void expect_context(const JobContext& job, const ParseCase& c) {
    // A misspelt name in a row would otherwise never be looked up, and its expectation would be
    // dropped without a word.
    for (const auto& [name, value] : c.expected) ASSERT_TRUE(fields().count(name)) << "no field " << name;
    for (const auto& [name, read] : fields()) {
        // The wanted value is settled in three steps, the later ones winning: 0, then the default,
        // then the row's own value.
        std::string want = "0";
        if (auto d = defaults().find(name); d != defaults().end()) want = d->second;
        if (auto e = c.expected.find(name); e != c.expected.end()) want = e->second;
        EXPECT_EQ(read(job), want) << "field " << name << " of \"" << c.command << "\"";
    }
}

class CommandParser : public ::testing::Test {
protected:
    // The engine's state is global, so it is reset both before and after each test; a mode or
    // window set by one test must not reach the next.
    void SetUp() override { engine::reset_engine_state(); }
    void TearDown() override { engine::reset_engine_state(); }

    JobContext parse(const std::string& command) {
        JobContext job{};
        engine::parse_command(job, command);
        return job;
    }

    void check(const std::vector<ParseCase>& cases) {
        for (const ParseCase& c : cases) expect_context(parse(c.command), c);
    }

    // Being a member, the machine is built before SetUp runs and outlives TearDown, so it is there
    // for both resets and for each parse.
    testing_support::TestMachine machine_;
};

// A slash inside a token starts no switch, so "/NCAT.GIF/PF" is one file name. A later switch can
// undo an earlier one, as /FF does with /FK. /GO by itself moves palette_mode to 2, but a file
// name, /PF or /MBL beside it leaves the default of 1.
TEST_F(CommandParser, SwitchesSetTheirFields) {
    check({
        {"", {}},
        {"/NC:\\PICS\\CAT.GIF /PF /SB", {{"file_name", "C:\\PICS\\CAT.GIF"}, {"palette_given", "1"}}},
        {"/NCAT.GIF/PF", {{"file_name", "CAT.GIF/PF"}}},
        {"/B7 /CLS /CLX /FS /FK /FIX /FIY /GO /GX", {{"back_color", "7"}, {"clear_window", "1"},
                                                    {"font_native", "1"}, {"keep_font", "1"},
                                                    {"tiff_fix", "1"}, {"graphics_only", "1"},
                                                    {"palette_mode", "2"}}},
        {"/FK /FF", {}},
        {"/FLqv_8x13.fnt", {{"font_file", "qv_8x13.fnt"}, {"font_needed", "1"}}},
        {"/IT1 /IB2 /IL3 /IR4", {{"crop_top", "1"}, {"crop_bottom", "2"}, {"crop_left", "3"}, {"crop_right", "4"}}},
        {"/WL1 /WT2 /WR3 /WB4", {{"win_left", "1"}, {"win_top", "2"}, {"win_right", "3"}, {"win_bottom", "4"}}},
        {"/PS /PL /PN3", {{"palette_mode", "2"}, {"palette_given", "1"}, {"load_palette", "1"}, {"page_number", "3"}}},
        {"/SS", {{"scale_mode", "1"}}},
        {"/SO", {{"scale_mode", "2"}}},
        {"/SD", {{"scale_mode", "3"}}},
        {"/MBF /MBX", {{"mem_mode", "2"}}},
        {"/mbl2", {{"mem_mode", "1"}, {"mem_kind", "2"}, {"set_mode", "0"}}},
        {"/c5 /m42", {{"adapter", "5"}, {"mode", "42"}, {"adapter_given", "1"}, {"mode_given", "1"}}},
        {"/R", {{"text_overlay", "1"}, {"font_needed", "1"}}},
        {"/VERIFY", {{"verify", "1"}}},
        {"NOSLASH /wt0.65", {}},
        {"/GO", {{"graphics_only", "1"}, {"palette_mode", "2"}}},
        {"/GO /NX", {{"graphics_only", "1"}, {"file_name", "X"}}},
        {"/GO /PF", {{"graphics_only", "1"}, {"palette_given", "1"}}},
        {"/GO /MBL", {{"graphics_only", "1"}, {"mem_mode", "1"}, {"set_mode", "0"}}},
    });
}

// The order of /R and /G matters. "/R /G" first asks for the font and then loses the overlay, so
// font_needed stays 1 while text_overlay is back at 0. In "/G /R" the /R is refused at once and
// asks for no font. Both give 71.
TEST_F(CommandParser, BadSwitchesGive71AndLaterSwitchesStillCount) {
    check({
        {" /V /O /WT0.65  /WL0.65", {{"verify", "1"}, {"result", "71"}}},
        {"/ /B3", {{"result", "71"}, {"back_color", "3"}}},
        {"/FX", {{"result", "71"}}},
        {"/IX", {{"result", "71"}}},
        {"/PX", {{"result", "71"}}},
        {"/POX", {{"result", "71"}}},
        {"/SX", {{"result", "71"}}},
        {"/WX", {{"result", "71"}}},
        {"/1", {{"result", "71"}}},
        {"/R /G", {{"result", "71"}, {"set_mode", "0"}, {"font_needed", "1"}, {"mode_given", "1"}}},
        {"/G /R", {{"result", "71"}, {"set_mode", "0"}, {"mode_given", "1"}}},
        {"/R /MBL", {{"result", "71"}, {"set_mode", "0"}, {"font_needed", "1"}, {"mem_mode", "1"}}},
    });
}

// Offset and length are 32-bit numbers that wrap: 3000000000 less 4294967296 is -1294967296.
// Without a colon the offset is still stored, but the result is 71 and the length keeps its
// default of -1. In "/POS-5:-1" the length equals that default, so the row does not name it.
TEST_F(CommandParser, FilePosition) {
    check({
        {"/POS1024:5000", {{"file_offset", "1024"}, {"file_length", "5000"}}},
        {"/pos1024", {{"file_offset", "1024"}, {"result", "71"}}},
        {"/POS0:0", {{"file_length", "0"}}},
        {"/POS-5:-1", {{"file_offset", "-5"}}},
        {"/POS3000000000:1", {{"file_offset", "-1294967296"}, {"file_length", "1"}}},
        // The colon is looked for from the second character after "/POS".
        {"/POS:7", {{"result", "71"}}},
        {"/POS1:7", {{"file_offset", "1"}, {"file_length", "7"}}},
    });
}

// A panning view chooses the mode itself: /PV18 turns a given 16 into 18 with result 2, while a
// given 18 passes without complaint. /PV20 falls back to 18 with result 30. Window edges that do
// not go with the panning are reported by 4 or 6, and as the rows name no win_ field, the edges
// must be back at their defaults.
TEST_F(CommandParser, PanningView) {
    check({
        {"/PV16 /WT5", {{"pan_mode", "16"}, {"mode", "16"}, {"result", "4"}}},
        {"/PV20", {{"pan_mode", "18"}, {"mode", "18"}, {"result", "30"}}},
        {"/PH18 /WL1 /WR5 /WB5", {{"pan_mode", "18"}, {"pan_wide", "1"}, {"mode", "18"}, {"result", "6"}}},
        {"/M16 /PV18", {{"pan_mode", "18"}, {"mode", "18"}, {"result", "2"}, {"mode_given", "1"}}},
        {"/M18 /PV18", {{"pan_mode", "18"}, {"mode", "18"}, {"mode_given", "1"}}},
    });
}

TEST_F(CommandParser, NamesThatDoNotFitAreRefusedWhole) {
    // 63 characters is the longest name that fits. One more leaves the name empty instead of
    // cutting it, since a cut name could mean another file. The refused /FL still sets
    // font_needed.
    const std::string fits(63, 'A');
    const std::string too_long(64, 'A');
    check({
        {"/N" + fits, {{"file_name", fits}}},
        {"/N" + too_long + " /SS", {{"result", "71"}, {"scale_mode", "1"}}},
        {"/FL" + fits, {{"font_file", fits}, {"font_needed", "1"}}},
        {"/FL" + too_long, {{"result", "71"}, {"font_needed", "1"}}},
    });
}

// In the first row "/B5" and 76 letters fill the 79 characters, so "/V" stands alone and counts.
// With 75 letters the cut falls between "/" and "V", and the "V" left over has no slash and is
// ignored. After 255 blanks just the "/" is within the 256, a switch without a letter, hence 71. A
// zero character also ends the string, so the last row's /V is not seen.
TEST_F(CommandParser, TokensAndTheExaminedLength) {
    check({
        // Cut after 79 characters: the rest is a token of its own.
        {"/B5" + std::string(76, 'x') + "/V", {{"back_color", "5"}, {"verify", "1"}}},
        {"/B5" + std::string(75, 'x') + "/V", {{"back_color", "5"}}},
        // Only the first 256 characters count.
        {std::string(254, ' ') + "/V", {{"verify", "1"}}},
        {std::string(255, ' ') + "/V", {{"result", "71"}}},
        {std::string(256, ' ') + "/V", {}},
        {std::string("/SS\0/V", 6), {{"scale_mode", "1"}}},
    });
}

TEST_F(CommandParser, GTakesTheCurrentModeUnlessOneWasGiven) {
    // Mode 18 differs from the default of 41, so a row shows whether /G took the current mode. A
    // mode given by /M wins whether it stands before or after /G.
    engine::engine_state().current_mode = 18;
    check({
        {"/G", {{"mode", "18"}, {"mode_given", "1"}, {"set_mode", "0"}}},
        {"/M19 /G", {{"mode", "19"}, {"mode_given", "1"}, {"set_mode", "0"}}},
        {"/G /M19", {{"mode", "19"}, {"mode_given", "1"}, {"set_mode", "0"}}},
    });
}

TEST_F(CommandParser, ParsingSwitchesTheFileWindowOff) {
    // The window is set first, so that a parse which left it alone would be noticed.
    engine::set_window(100, 50);
    parse("/NX");
    EXPECT_FALSE(engine::file_window().on);
}

// Both parses use the same context, so whatever the first one set, the panning and its result
// included, must be gone after the second.
TEST_F(CommandParser, ParsingStartsFromTheDefaults) {
    JobContext job{};
    engine::parse_command(job, "/NA /M18 /C3 /V /R /POS1:2 /PV16");
    engine::parse_command(job, "");
    expect_context(job, {"", {}});
}

// Reading stops at the first character that is no digit, so "0.65" is 0, and neither a blank nor a
// second sign is skipped. The value is kept modulo 65536 and read as signed: 70000 less 65536 is
// 4464, and 99999999999 leaves 59391, which is -6145.
TEST(ReadNumber, SixteenBitsWithWrap) {
    struct Case {
        const char* text;
        int16_t expected;
    };
    const Case cases[] = {
        {"", 0},          {"x", 0},         {"-", 0},         {"+7", 7},       {"-7", -7},
        {"0.65", 0},      {"12ab", 12},     {"32767", 32767}, {"32768", -32768}, {"65535", -1},
        {"70000", 4464},  {"-32769", 32767}, {"-65536", 0},   {"99999999999", -6145},
        {"--5", 0},       {" 5", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::read_number(c.text), c.expected) << '"' << c.text << '"';
}

// Unlike read_number this one takes no plus sign, so "+5" is 0. The wrap is modulo 4294967296:
// 4294967301 leaves 5, and 2147483648 becomes the smallest negative number.
TEST(ReadLong, ThirtyTwoBitsWithWrap) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"-1", -1},
        {"+5", 0},
        {"1024:5000", 1024},
        {"2147483647", 2147483647},
        {"2147483648", INT32_MIN},
        {"-2147483648", INT32_MIN},
        {"4294967296", 0},
        {"4294967301", 5},
        {"99999999999999999999", 1661992959},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::read_long(c.text), c.expected) << '"' << c.text << '"';
}

// The adapter-class rule, on machines of each adapter family.
struct ClassCase {
    const char* video;
    const char* command;
    int16_t mode;
    int16_t adapter;
    int16_t result;
};

TEST(AdapterClassRule, DefaultModeOrRefusalByAdapterClass) {
    // Without a given mode the adapter's class supplies one, such as 6 for "cga" and 16 for "ega".
    // A given mode that does not suit the class stays in the context as asked, with result 2.
    // "ega" with "/X" still gets its default of 16 beside the 71, but "/V /X" keeps 41.
    const ClassCase cases[] = {
        {"cga", "", 6, -1, 0},          {"cga", "/M4", 4, -1, 0},        {"cga", "/M14", 14, -1, 2},
        {"ega", "", 16, -1, 0},         {"ega", "/M16", 16, -1, 0},      {"ega", "/M18", 18, -1, 2},
        {"mcga", "", 19, -1, 0},        {"mcga", "/M18", 18, -1, 2},     {"mcga", "/M16", 16, -1, 0},
        {"mcga", "/M41", 41, -1, 2},    {"vga", "", 19, -1, 0},          {"vga", "/M18", 18, -1, 0},
        {"vga", "/M41", 41, -1, 2},     {"svga:14:1024", "", 41, -1, 0}, {"svga:14:1024", "/M99", 99, -1, 2},
        {"svga:14:1024", "/M73", 73, -1, 0},
        {"svga:144:1024", "", 19, -1, 0},  // recognised without a mode table: a plain VGA
        {"herc", "", 99, 6, 0},         {"herc", "/M99", 99, 6, 0},      {"herc", "/M19", 19, -1, 2},
        {"herc", "/C3", 99, 6, 0},      {"mda", "", 41, -1, 0},          {"none", "/M99", 99, -1, 0},
        // Mode and adapter both given: no class rule.
        {"ega", "/M41 /C5", 41, 5, 0},  {"cga", "/G /C0", 41, 0, 0},
        // A bad switch with /V: the class rule is not applied.
        {"ega", "/V /X", 41, -1, 71},   {"ega", "/X", 16, -1, 71},       {"ega", "/V /M18", 18, -1, 2},
        // Numbers that are no mode: as their value stands to the class's modes.
        {"cga", "/M5", 5, -1, 2},       {"ega", "/M15", 15, -1, 0},      {"ega", "/M17", 17, -1, 2},
        {"mcga", "/M17", 17, -1, 0},    {"vga", "/M20", 20, -1, 2},      {"svga:14:1024", "/M200", 200, -1, 0},
        {"herc", "/M98", 98, -1, 2},
    };
    for (const ClassCase& c : cases) {
        // Each row builds its own machine and then resets the engine state, in that order, so that
        // nothing learnt about the previous row's adapter is used for this one. The machine lives
        // until the end of the loop body.
        testing_support::TestMachine machine(testing_support::Settings{{"PIXMATE_VIDEO", c.video}});
        engine::reset_engine_state();
        JobContext job{};
        engine::parse_command(job, c.command);
        // The trace names both the adapter and the command, because the same command appears with
        // several adapters.
        SCOPED_TRACE(std::string(c.video) + " \"" + c.command + "\"");
        EXPECT_EQ(job.mode, c.mode);
        EXPECT_EQ(job.adapter, c.adapter);
        EXPECT_EQ(job.result, c.result);
    }
}

}  // namespace
