// F10, F8 and Ctrl+F8 over the marked files: every command string the front
// end sends, the walk over the marks, the slide-show wait, the keys while a
// picture waits, and what a stopped job leaves behind. The engine is a
// recorder that answers like the real entries.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/file_table.h"
#include "frontend/picture_commands.h"
#include "frontend/picture_fit.h"
#include "frontend/result_words.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/table.h"
#include "tests/frontend/frontend_harness_test.h"
#include "tests/support/pcl_reader.h"
#include "tests/support/printer_destinations.h"
#include "tests/support/reader_support.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;
namespace tk = frontend::toolkit;

struct Sent {
    std::string entry;
    std::string command;
    uint32_t ticks = 0;  // the machine's clock when it was sent
};

class EngineRecorder {
public:
    // Picture sizes by file name (FILES without its blanks); other files are
    // not identified ("13").
    std::map<std::string, frontend::PictureSize> sizes;
    // Answers of QV_ANY and QV_PRANY in turn; done once they run out.
    std::deque<std::string> view_answers;
    std::deque<std::string> print_answers;
    // Answers of QV_PRFLUSH, the spooler's verdict, in turn; done once they run out.
    std::deque<std::string> flush_answers;
    // QV_ANY calls (from 0) during which the user presses Esc: the engine
    // takes it and cuts the drawing short; or after which Esc waits.
    std::set<size_t> esc_while_drawing;
    std::set<size_t> esc_after_view;
    std::vector<Sent> sent;

    frontend::EngineCalls calls() {
        frontend::EngineCalls calls;
        calls.QV_ANY = [this](std::string_view c) {
            const size_t call = commands("QV_ANY").size();
            machine::KeyboardBios& keyboard = machine::pc().keyboard;
            if (esc_while_drawing.count(call)) {
                keyboard.put(esc);
                keyboard.take();
            }
            if (esc_after_view.count(call)) keyboard.put(esc);
            return answer("QV_ANY", c, view_answers, "00000000");
        };
        calls.QV_PRANY = [this](std::string_view c) { return answer("QV_PRANY", c, print_answers, "00"); };
        calls.QV_PRFLUSH = [this](std::string_view c) { return answer("QV_PRFLUSH", c, flush_answers, "00"); };
        calls.QV_TEXT = [this](std::string_view c) { return record("QV_TEXT", c, "00"); };
        calls.QV_CARD = [this](std::string_view c) { return record("QV_CARD", c, "006 01024"); };
        calls.QV_ANYID = [this](std::string_view c) { return record("QV_ANYID", c, identification(c)); };
        return calls;
    }

    // The commands sent to one entry, in order.
    std::vector<std::string> commands(const std::string& entry) const {
        std::vector<std::string> found;
        for (const Sent& s : sent)
            if (s.entry == entry) found.push_back(s.command);
        return found;
    }
    std::string dump() const {
        std::string text;
        for (const Sent& s : sent) text += s.entry + "(\"" + s.command + "\")\n";
        return text;
    }

private:
    static constexpr machine::Key esc{0x1B, 0x01};

    std::string record(const char* entry, std::string_view command, std::string result) {
        sent.push_back({entry, std::string(command), machine::pc().timer.ticks()});
        return result;
    }
    std::string answer(const char* entry, std::string_view command, std::deque<std::string>& answers,
                       const char* done) {
        std::string result = done;
        if (!answers.empty()) {
            result = answers.front();
            answers.pop_front();
        }
        return record(entry, command, result);
    }
    std::string identification(std::string_view command) const {
        std::string name(command.substr(command.find_last_of('\\') + 1));
        name = name.substr(0, name.find('.'));
        auto size = sizes.find(name);
        if (size == sizes.end()) return "13";
        char text[64];
        std::snprintf(text, sizeof text, "00 GIF %04ld %04ld 08 256 ", size->second.width, size->second.height);
        return text;
    }
};

struct Row {
    const char* name;
    bool marked;
    const char* ext = "GIF";
};

// A file table in a machine of its own, the worked example's preferences
// (" /M41", full window, " /SB", " /OD0", " /BR0", C:\PICS\) and the recorder.
class Desk {
public:
    explicit Desk(const std::vector<Row>& rows) {
        frontend::create_file_table();
        tk::Table& table = tk::table();
        for (const Row& row : rows) {
            table.append_blank();
            table.replace("FILES", row.name);
            table.replace("EXT", row.ext);
            table.replace("MARKED", row.marked ? "*" : " ");
            // Every row's file is there: a row whose file has gone is refused.
            const std::string ext = std::string(row.ext).substr(0, std::string(row.ext).find(' '));
            app.add_files("PICS", {std::string(row.name) + (ext.empty() ? "" : "." + ext)});
        }
        table.go_top();
        g.PDRV = " /OD0";
        g.MODE = " /M41";
        g.SCALE = " /SB";
        g.WINDR = " /WR639";
        g.WINDB = " /WB479";
        g.WINDOW = "FULL    ";
        g.TESTIME = 33000;
        g.BR1 = " /BR0";
        g.DRIVE = "C:\\PICS\\";
    }

    void mark_all() { frontend::set_all_marks(true); }
    // Runs a command with keys from the script (Esc once it runs out).
    void run(void (*command)(frontend::Globals&), const std::string& keys = "") {
        g.engine = engine.calls();
        screens = app.run_with_keys(keys, [&] { command(g); });
    }
    std::string marks() {
        std::string text;
        tk::Table& table = tk::table();
        for (int record = 1; record <= table.record_count(); ++record) text += table.text_at(record, "MARKED");
        return text;
    }
    std::vector<machine::Tone> tones() const { return app.tones(); }

    FrontEnd app;
    EngineRecorder engine;
    frontend::Globals g;
    std::vector<Screen> screens;  // as the "|" of the last run's keys kept them
};

TEST(PictureFit, WindowFittedToThePicture) {
    const struct {
        const char* window2;
        const char* mode;
        long width, height;
        const char* expected;  // "WxH", or "none"
    } cases[] = {
        {"FUL", " /M41", 800, 600, "639x479"},   // 639 / (800 / 600) = 479.25
        {"FUL", " /M41", 320, 200, "320x200"},   // its own size
        {"FUL", " /M41", 639, 479, "639x479"},
        {"FUL", " /M41", 600, 900, "319x479"},   // 479 / 1.5 = 319.33
        {"FUL", " /M41", 1000, 1000, "none"},
        {"FUL", " /M41", 640, 400, "639x399"},   // too wide by one
        {"1/8", " /M41", 65, 62, "none"},        // too high, but wider than high
        // The window stays within both limits, also where the limit is
        // flatter than the picture.
        {"FUL", " /M41", 640, 481, "637x479"},
        {"FUL", " /M40", 800, 600, "532x399"},
        {"FUL", " /M40", 700, 500, "558x399"},
        {"3/4", " /M43", 1000, 800, "720x576"},
        {"1/2", " /M40", 200, 400, "100x200"},
        {"FUL", " /M19", 800, 600, "none"},      // no fixed windows outside these modes
        {"CUS", " /M41", 800, 600, "none"},      // the custom limits come from WINDR and WINDB
        {"XYZ", " /M41", 800, 600, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window2) + c.mode + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string got = "none";
        if (auto limit = frontend::fit_limit(c.window2, c.mode))
            if (auto window = frontend::fit_window({c.width, c.height}, *limit))
                got = std::to_string(window->width) + "x" + std::to_string(window->height);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PictureFit, NumbersInCommandStrings) {
    const struct {
        long numerator, denominator;
        const char* inches;
    } inches[] = {{639 * 8, 640, "7.99"}, {479 * 6, 480, "5.99"}, {640 * 8, 640, "8.00"},
                  {10, 80, "0.13"},       {1, 80, "0.01"},        {0, 80, "0.00"}};
    for (const auto& c : inches) EXPECT_EQ(frontend::inches_text(c.numerator, c.denominator), c.inches) << c.numerator;

    const struct {
        const char* answer;
        long width, height;  // -1: nothing
    } answers[] = {{"00 PCX 2480 3508 01 001 ", 2480, 3508},
                   {"00 TIF 12000 0800 01 001 ", 12000, 800},  // a fifth digit shifts nothing
                   {"13", -1, -1},
                   {"00 GIF", -1, -1},
                   {"", -1, -1}};
    for (const auto& c : answers) {
        auto size = frontend::read_picture_size(c.answer);
        EXPECT_EQ(size ? size->width : -1, c.width) << c.answer;
        EXPECT_EQ(size ? size->height : -1, c.height) << c.answer;
    }

    EXPECT_EQ(frontend::switch_number(" /WR1023"), 1023);
    EXPECT_EQ(frontend::switch_number(" /WB"), 0);
    // 3 s at 1193182 / 65536 ticks a second is 54.6 ticks.
    EXPECT_EQ(frontend::slide_wait_ticks(33000), 55u);
    EXPECT_EQ(frontend::slide_wait_ticks(0), 0u);
    EXPECT_EQ(frontend::slide_wait_ticks(-5), 0u);
}

TEST(PictureCommands, ViewAndPrintStringsFollowThePictureAndTheWindow) {
    const struct {
        const char* mode;
        const char* window;
        const char* windr;
        const char* windb;
        const char* name;
        long width, height;  // 0: not a picture QV_ANYID knows
        const char* view;    // after "/NC:\PICS\" + the name and ".GIF"
        const char* print;   // the print string's tail after " /BR0 /OD0"
    } cases[] = {
        // The worked example.
        {" /M41", "FULL    ", " /WR639", " /WB479", "PHOTO", 800, 600, " /PF /WR639 /WB479 /SS",
         " /SS /V /WL0.65 /WT0.65 /WR7.99 /WB5.99"},
        {" /M41", "FULL    ", " /WR639", " /WB479", "SMALL", 320, 200, " /PF /WR320 /WB200 /SS",
         " /SS /V /WL0.65 /WT0.65 /WR4.00 /WB2.50"},
        {" /M41", "FULL    ", " /WR639", " /WB479", "TALL", 600, 900, " /PF /WR319 /WB479 /SS",
         " /SS /V /WL0.65 /WT0.65 /WR3.99 /WB5.99"},
        {" /M41", "FULL    ", " /WR639", " /WB479", "SQUARE", 1000, 1000, " /PF /WR639 /WB479 /SB",
         " /SB /V /WL0.65 /WT0.65 /WR7.99 /WB5.99"},
        {" /M43", "FULL    ", " /WR1023", " /WB767", "WIDE", 2048, 1536, " /PF /WR1023 /WB767 /SS",
         " /SS /V /WL0.65 /WT0.65 /WR7.99 /WB5.99"},
        {" /M40", "1/2 SIZE", " /WR320", " /WB200", "HALF", 640, 480, " /PF /WR266 /WB200 /SS",
         " /SS /V /WL0.65 /WT0.65 /WR3.33 /WB2.50"},
        // A custom window fits within WINDR x WINDB and prints at 80 pixels an inch.
        {" /M41", "CUSTOM", " /WR399", " /WB299", "PHOTO", 800, 600, " /PF /WR399 /WB299 /SS",
         " /SS /V /WL0.65 /WT0.65 /WR4.99 /WB3.74"},
        {" /M41", "CUSTOM", " /WR399", " /WB299", "SQUARE", 1000, 1000, " /PF /WR399 /WB299 /SB",
         " /SB /V /WL0.65 /WT0.65 /WR4.99 /WB3.74"},
        // No fixed windows and no print scale in a VGA mode; the print job sizes the picture.
        {" /M19", "FULL    ", " /WR639", " /WB479", "PHOTO", 800, 600, " /PF /WR639 /WB479 /SB",
         " /SB /V /WL0.65 /WT0.65"},
        // A picture smaller than the margin in a direction has that edge past
        // the margin by its size: 48 lines are 0.60 inch, the edge 1.25.
        {" /M41", "FULL    ", " /WR639", " /WB479", "DOT", 64, 48, " /PF /WR64 /WB48 /SS",
         " /SS /V /WL0.65 /WT0.65 /WR0.80 /WB1.25"},
        {" /M41", "CUSTOM", " /WR40", " /WB52", "DOT", 30, 52, " /PF /WR30 /WB52 /SS",
         " /SS /V /WL0.65 /WT0.65 /WR1.03 /WB1.30"},
        // A file that is no picture keeps the window.
        {" /M41", "FULL    ", " /WR639", " /WB479", "NOTES", 0, 0, " /PF /WR639 /WB479 /SB",
         " /SB /V /WL0.65 /WT0.65 /WR7.99 /WB5.99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + c.mode + " " + c.window);
        Desk desk({{c.name, true}});
        desk.g.MODE = c.mode;
        desk.g.WINDOW = c.window;
        desk.g.WINDR = c.windr;
        desk.g.WINDB = c.windb;
        if (c.width) desk.engine.sizes[c.name] = {c.width, c.height};
        const std::string file = "/NC:\\PICS\\" + std::string(c.name) + ".GIF";

        desk.run(frontend::PRINT1);
        desk.mark_all();
        desk.run(frontend::PRINT2);
        SCOPED_TRACE(desk.engine.dump());
        EXPECT_EQ(desk.engine.commands("QV_ANY"),
                  (std::vector<std::string>{file + c.view, file + c.view + c.mode}));
        EXPECT_EQ(desk.engine.commands("QV_PRANY"), std::vector<std::string>{file + " /BR0 /OD0" + c.print});
        // The preference stays for the next command.
        EXPECT_EQ(desk.g.WINDR, c.windr);
        EXPECT_EQ(desk.g.WINDB, c.windb);
    }
}

TEST(PictureCommands, ScalingPreferenceDecidesFittingAndStrings) {
    // The same square picture under each scaling: best fit prints it best
    // fit, size to size too (the preference stays), stretch skips the fitting.
    const struct {
        const char* scale;
        const char* view;
        const char* print_show;
        const char* print;
        const char* screen_show;
    } cases[] = {
        {" /SB", " /PF /WR639 /WB479 /SB", " /PF /WR639 /WB479 /SB /M41", " /BR0 /OD0 /SB /V /WL0.65 /WT0.65 /WR7.99 /WB5.99",
         " /B270 /PF /WR639 /WB479 /SB /M41"},
        {" /SO", " /PF /WR639 /WB479 /SO", " /PF /WR639 /WB479 /SB /M41", " /BR0 /OD0 /SB /V /WL0.65 /WT0.65 /WR7.99 /WB5.99",
         " /B270 /PF /WR639 /WB479 /SO /M41"},
        {" /SS", " /PF /WR639 /WB479 /SS", " /PF /WR639 /WB479 /SS /M41", " /BR0 /OD0 /SS /V /WL0.65 /WT0.65 /WR7.99 /WB5.99",
         " /B270 /PF /WR639 /WB479 /SS /M41"},
    };
    const std::string file = "/NC:\\PICS\\SQUARE.GIF";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        Desk desk({{"SQUARE", true}});
        desk.g.SCALE = c.scale;
        desk.engine.sizes["SQUARE"] = {1000, 1000};
        desk.run(frontend::PRINT1);
        desk.mark_all();
        desk.run(frontend::PRINT2);
        desk.mark_all();
        desk.run(frontend::PRINT5);
        SCOPED_TRACE(desk.engine.dump());
        EXPECT_EQ(desk.engine.commands("QV_ANY"),
                  (std::vector<std::string>{file + c.view, file + c.print_show, file + c.screen_show}));
        // Ctrl+F8 prints the screen: no file name, two blanks before " /WL0.65".
        EXPECT_EQ(desk.engine.commands("QV_PRANY"),
                  (std::vector<std::string>{file + c.print, "/NC:\\PICS\\ /V /O /WT0.65  /WL0.65"}));
        // Only best fit identifies the picture to view it; printing fits always, stretched never.
        const size_t identified = std::string(c.scale) == " /SB" ? 3 : std::string(c.scale) == " /SO" ? 1 : 0;
        EXPECT_EQ(desk.engine.commands("QV_ANYID").size(), identified);
        EXPECT_EQ(desk.g.SCALE, c.scale);
        EXPECT_EQ(desk.marks(), " ");
    }
}

TEST(PictureCommands, SlideShowWalksTheMarkedRowsOnTheMachineClock) {
    Desk desk({{"FIRST", true}, {"SKIPPED", false}, {"PHOTO", true}, {"SQUARE", true}});
    desk.engine.sizes = {{"FIRST", {320, 200}}, {"PHOTO", {800, 600}}, {"SQUARE", {1000, 1000}}};
    desk.run(frontend::PRINT1);
    SCOPED_TRACE(desk.engine.dump());

    // A fit changes the scaling for the files after it: the square picture
    // goes stretched to the full window.
    EXPECT_EQ(desk.engine.commands("QV_ANY"),
              (std::vector<std::string>{"/NC:\\PICS\\FIRST.GIF /PF /WR320 /WB200 /SS",
                                        "/NC:\\PICS\\PHOTO.GIF /PF /WR639 /WB479 /SS",
                                        "/NC:\\PICS\\SQUARE.GIF /PF /WR639 /WB479 /SS"}));
    EXPECT_EQ(desk.engine.commands("QV_TEXT"), std::vector<std::string>{"/NC:\\PICS\\SQUARE.GIF /PF /WR639 /WB479 /SS"});
    EXPECT_EQ(desk.marks(), "    ");
    EXPECT_TRUE(fs::exists(desk.app.home().path() / "MARKED.NTX"));
    EXPECT_FALSE(tk::table().has_order());

    // Each picture stays the tone (3 ticks) and 3 seconds (55 ticks) without a key.
    std::vector<uint32_t> shown;
    for (const Sent& s : desk.engine.sent)
        if (s.entry == "QV_ANY") shown.push_back(s.ticks);
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i] - shown[i - 1], 3u + 55u) << i;
    EXPECT_EQ(desk.tones().size(), 3u);
    for (const machine::Tone& tone : desk.tones()) EXPECT_EQ(tone.frequency, 1000u);
}

TEST(PictureCommands, NoMarkedFileCallsNothing) {
    Desk desk({{"PHOTO", false}});
    desk.run(frontend::PRINT1);
    desk.run(frontend::PRINT2);
    desk.run(frontend::PRINT5);
    EXPECT_TRUE(desk.engine.sent.empty()) << desk.engine.dump();
}

TEST(PictureCommands, StoppedJobEndsTheCommandAndKeepsTheRestMarked) {
    const struct {
        void (*command)(frontend::Globals&);
        std::deque<std::string> views, prints;
        size_t tones;
        const char* marks;
    } cases[] = {
        // An error passes over the file without a tone; "20" stops. A
        // picture shown is done; one whose print was stopped is not.
        {frontend::PRINT1, {"13", "20"}, {}, 0, "  *"},
        {frontend::PRINT2, {"13", "20"}, {}, 1, " **"},
        {frontend::PRINT2, {}, {"00", "20"}, 1, " **"},
        {frontend::PRINT5, {}, {"00", "20"}, 1, " **"},
    };
    for (const auto& c : cases) {
        Desk desk({{"ONE", true}, {"TWO", true}, {"THREE", true}});
        desk.engine.view_answers = c.views;
        desk.engine.print_answers = c.prints;
        desk.run(c.command);
        SCOPED_TRACE(desk.engine.dump());
        EXPECT_EQ(desk.marks(), c.marks);
        EXPECT_EQ(desk.tones().size(), c.tones);
        ASSERT_FALSE(desk.engine.sent.empty());
        EXPECT_EQ(desk.engine.sent.back().entry, "QV_TEXT");
        for (const Sent& s : desk.engine.sent) EXPECT_EQ(s.command.find("THREE"), std::string::npos);
    }
}

TEST(PictureCommands, KeysWhileAPictureWaits) {
    Desk desk({{"TALL", true}, {"SQUARE", true}});
    desk.g.SCALE = " /SO";
    desk.g.TESTIME = 0;
    desk.engine.sizes = {{"TALL", {600, 900}}, {"SQUARE", {1000, 1000}}};
    // Alt+O shows the picture again and its next key counts at once; the
    // keys that pan do nothing to a picture fitted (not size to size); Esc
    // goes on to the next picture, and after the last one the command ends.
    // A picture shown size to size is identified at once: it may pan.
    desk.run(frontend::PRINT1, "ALT+O ALT+F DOWN HOME ESC ALT+X ALT+F ESC");
    SCOPED_TRACE(desk.engine.dump());
    const std::vector<std::string> expected = {
        "QV_ANY /NC:\\PICS\\TALL.GIF /PF /WR639 /WB479 /SO",
        "QV_ANYID /NC:\\PICS\\TALL.GIF",
        "QV_ANY /NC:\\PICS\\TALL.GIF /PF /WR639 /WB479 /SO",
        "QV_ANY /NC:\\PICS\\TALL.GIF /SS /PF /WR319 /WB479",
        "QV_ANY /NC:\\PICS\\SQUARE.GIF /PF /WR639 /WB479 /SO",
        "QV_ANYID /NC:\\PICS\\SQUARE.GIF",
        "QV_ANY /NC:\\PICS\\SQUARE.GIF /SO /PF",
        // No fitting case: stretched to the full screen.
        "QV_ANY /NC:\\PICS\\SQUARE.GIF /SS /PF /WR639 /WB479",
        "QV_TEXT /NC:\\PICS\\SQUARE.GIF /PF /WR639 /WB479 /SO",
    };
    std::vector<std::string> got;
    for (const Sent& s : desk.engine.sent) got.push_back(s.entry + " " + s.command);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(desk.tones().size(), 5u);
    EXPECT_EQ(desk.g.WINDR, " /WR639");
    EXPECT_EQ(desk.g.WINDB, " /WB479");
}

TEST(PictureCommands, WaitingPictureGoesOnOrBackByTheKeysTheScreenNames) {
    // "ANY KEY TO RETURN": Space, Enter, Right, PgDn and any other key go on;
    // Left, PgUp and Backspace show the picture before again, and the keys
    // that go on come forward to the newest before the next file; Esc goes
    // on to the next file at once. Left on the first picture only sounds.
    const struct {
        const char* keys;
        const char* shown;  // the files drawn, in order
        std::size_t error_tones;
    } cases[] = {
        {"SPACE ENTER", "A B C", 0},
        {"RIGHT PGDN", "A B C", 0},
        {"X 7", "A B C", 0},
        {"SPACE LEFT RIGHT ENTER", "A B A B C", 0},
        {"SPACE SPACE PGUP BKSP ENTER ENTER ENTER", "A B C B A B C", 0},
        {"SPACE LEFT ESC ESC", "A B A C", 0},
        {"LEFT LEFT SPACE SPACE", "A B C", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Desk desk({{"A", true}, {"B", true}, {"C", true}});
        desk.g.SCALE = " /SO";
        desk.g.TESTIME = 0;
        desk.run(frontend::PRINT1, std::string(c.keys) + " ESC ESC ESC");
        std::string shown;
        for (const Sent& s : desk.engine.sent)
            if (s.entry == "QV_ANY") shown += (shown.empty() ? "" : " ") + s.command.substr(std::string("/NC:\\PICS\\").size(), 1);
        EXPECT_EQ(shown, c.shown) << desk.engine.dump();
        std::size_t errors = 0;
        for (const machine::Tone& tone : desk.tones()) errors += tone.frequency == 600;
        EXPECT_EQ(errors, c.error_tones);
        EXPECT_EQ(desk.marks(), "   ");
    }
}

TEST(PictureCommands, F1WhileAPictureWaitsListsItsKeys) {
    Desk desk({{"TALL", true}});
    desk.g.SCALE = " /SO";
    desk.g.TESTIME = 0;
    desk.run(frontend::PRINT1, "ALT+X F1 | SPACE ESC");
    SCOPED_TRACE(desk.engine.dump());
    // The help stands on the text screen; the picture then comes back as it
    // was. (Each size-to-size view asks the picture's size: it may pan; this
    // one the recorder does not know.)
    const std::string shown = "/NC:\\PICS\\TALL.GIF /SO /PF";
    const std::string identify = "QV_ANYID /NC:\\PICS\\TALL.GIF";
    std::vector<std::string> got;
    for (const Sent& s : desk.engine.sent) got.push_back(s.entry + " " + s.command);
    EXPECT_EQ(got, (std::vector<std::string>{"QV_ANY /NC:\\PICS\\TALL.GIF /PF /WR639 /WB479 /SO", identify,
                                             "QV_ANY " + shown, identify, "QV_TEXT " + shown, "QV_ANY " + shown,
                                             "QV_TEXT /NC:\\PICS\\TALL.GIF /PF /WR639 /WB479 /SO"}));
    ASSERT_EQ(desk.screens.size(), 1u);
    const std::string help = desk.screens[0].dump();
    for (const char* text : {" HELP - WHILE A PICTURE WAITS ", "ESC", "ALT+O", "ALT+F", "ALT+X", "HOME END",
                             "SPACE ENTER RIGHT PGDN", "LEFT PGUP BACKSPACE", "NEXT PICTURE (ENDS A SLIDE SHOW)"})
        EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
    expect_whole_double_frame(desk.screens[0]);
}

TEST(PictureCommands, EscEndsTheSlideShowWhileDrawingOrWaiting) {
    const struct {
        const char* what;
        long testime;
        std::set<size_t> while_drawing, after_view;
        size_t shown;
        const char* marks;
    } cases[] = {
        {"Esc during the wait after the second", 33000, {}, {1}, 2, "  **"},
        {"Esc while the third is drawn", 33000, {2}, {}, 3, "   *"},
        {"Esc while the first is drawn", 33000, {0}, {}, 1, " ***"},
        // Waiting for a key, Esc goes to the next picture; while drawing it stops.
        {"Esc while the second is drawn, no interval", 0, {1}, {}, 2, "  **"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk({{"A", true}, {"B", true}, {"C", true}, {"D", true}});
        desk.g.SCALE = " /SO";
        desk.g.TESTIME = c.testime;
        desk.engine.esc_while_drawing = c.while_drawing;
        desk.engine.esc_after_view = c.after_view;
        desk.run(frontend::PRINT1);
        SCOPED_TRACE(desk.engine.dump());
        EXPECT_EQ(desk.engine.commands("QV_ANY").size(), c.shown);
        EXPECT_EQ(desk.marks(), c.marks);
        EXPECT_EQ(desk.engine.sent.back().entry, "QV_TEXT");
    }
}

TEST(PictureCommands, CorrectedViewsWaitTheirIntervalWithTheTone) {
    // A VGA card answers "06" for a window beyond its screen; "13" is no picture.
    Desk desk({{"ONE", true}, {"TWO", true}, {"NONE", true}, {"THREE", true}});
    desk.g.SCALE = " /SO";
    desk.engine.view_answers = {"06000000", "30000000", "13", "00000000"};
    desk.run(frontend::PRINT1);
    SCOPED_TRACE(desk.engine.dump());
    std::vector<uint32_t> shown;
    for (const Sent& s : desk.engine.sent)
        if (s.entry == "QV_ANY") shown.push_back(s.ticks);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1] - shown[0], 3u + 55u);
    EXPECT_EQ(shown[2] - shown[1], 3u + 55u);
    EXPECT_EQ(shown[3] - shown[2], 0u);
    EXPECT_EQ(desk.tones().size(), 3u);
}

TEST(PictureCommands, EveryCommandNamesTheFileWithItsExtension) {
    Desk desk({{"SAME", true, "BMP"}, {"SAME", true, "GIF"}, {"SAME", true, "PCX"}, {"NOTES", true, "   "}});
    desk.engine.sizes = {{"SAME", {320, 200}}};
    desk.run(frontend::PRINT1);
    desk.mark_all();
    desk.run(frontend::PRINT2);
    SCOPED_TRACE(desk.engine.dump());
    const std::vector<std::string> names = {"SAME.BMP", "SAME.GIF", "SAME.PCX", "NOTES"};
    for (const char* entry : {"QV_ANYID", "QV_ANY", "QV_PRANY"}) {
        const std::vector<std::string> sent = desk.engine.commands(entry);
        // F10 and F8 identify and show every file; F8 alone prints.
        ASSERT_EQ(sent.size(), (std::string(entry) == "QV_PRANY" ? 1 : 2) * names.size()) << entry;
        for (size_t i = 0; i < sent.size(); ++i) {
            // The name ends the command or a blank follows it.
            const std::string named = "/NC:\\PICS\\" + names[i % names.size()];
            EXPECT_EQ(sent[i].substr(0, named.size()), named) << entry << " " << i;
            EXPECT_TRUE(sent[i].size() == named.size() || sent[i][named.size()] == ' ') << sent[i];
        }
    }
}

// The words under a failed print: one table from code to words, and the
// code with the printer's first line of reason, cut to the box.
TEST(PictureCommands, FailedPrintWordsAndReason) {
    EXPECT_EQ(frontend::result_words("13"), "THE PICTURE COULD NOT BE READ");
    EXPECT_EQ(frontend::result_words("60"), "THE PRINTER DID NOT TAKE THE JOB");
    EXPECT_EQ(frontend::result_words("42"), "THE PRINT JOB FAILED");
    for (const char* code : {"03", "07", "13", "14", "16", "19", "20", "35", "60", "61", "71", "80", "81", "99"})
        EXPECT_LE(frontend::result_words(code).size(), 37u) << code;
    const struct {
        const char* reason;
        const char* line;
    } cases[] = {
        {"", "CODE 60"},
        {"Printer stopped.  \nmore", "CODE 60 - Printer stopped."},
        {"Destination \"OFFICE\" is not accepting jobs.", "CODE 60 - Destination \"OFFICE\" is not"},
    };
    for (const auto& c : cases) EXPECT_EQ(frontend::code_line("60", c.reason, 37), c.line) << c.reason;
}

TEST(PictureCommands, FailedPrintKeepsItsMarkAndSaysSo) {
    const struct {
        std::deque<std::string> prints, flushes;
        size_t printed;
        const char* marks;
        const char* line;  // the box's second line: what went wrong in words
        const char* code;  // and the third begins with the code
    } cases[] = {
        // A file the print job could not read: said, kept marked, the rest printed.
        {{"13", "00", "00"}, {}, 3, "*  ", "THE PICTURE COULD NOT BE READ", "13"},
        // Lost printer output: the command ends there.
        {{"00", "60"}, {}, 2, " **", "THE PRINTER DID NOT TAKE THE JOB", "60"},
        // A spooler that failed the job it was given at the stream's end.
        {{}, {"00", "60"}, 2, " **", "THE PRINTER DID NOT TAKE THE JOB", "60"},
        // Under /V a correction ends the print job before anything is printed.
        {{"06", "00", "00"}, {}, 3, "*  ", "THE PICTURE DOES NOT FIT THE PAGE", "06"},
    };
    for (const auto& c : cases) {
        Desk desk({{"ONE", true}, {"TWO", true}, {"THREE", true}});
        desk.engine.print_answers = c.prints;
        desk.engine.flush_answers = c.flushes;
        desk.run(frontend::PRINT2, "| SPACE");
        SCOPED_TRACE(desk.engine.dump());
        EXPECT_EQ(desk.engine.commands("QV_PRANY").size(), c.printed);
        EXPECT_EQ(desk.marks(), c.marks);
        ASSERT_FALSE(desk.screens.empty());
        const Screen& box = desk.screens.front();
        SCOPED_TRACE(box.dump());
        EXPECT_EQ(box.at(10, 37, 13), " PRINT ERROR ");
        EXPECT_EQ(box.at(13, 26, std::string(c.line).size()), c.line);
        EXPECT_EQ(box.at(14, 26, 8), "CODE " + std::string(c.code) + " ");
        EXPECT_EQ(box.at(16, 30, 27), " PRESS ANY KEY TO CONTINUE.");
        EXPECT_EQ(box.attr(12, 26), attribute("w/r+"));
        bool error_tone = false;
        for (const machine::Tone& tone : desk.tones()) error_tone |= tone.frequency == 600;
        EXPECT_TRUE(error_tone);
        // The box stands on the text screen.
        EXPECT_EQ(desk.engine.sent.back().entry, "QV_TEXT");
    }
}

// The system's paper reaches every print string right after the file name
// (or the drive, for a copy of the screen); letter, the print job's own
// default, adds nothing, so letter systems send the strings as before.
TEST(PictureCommands, PrintStringsNameTheSystemsPaper) {
    testing_support::ScratchDir dir;
    const std::string a4_file = dir.write("papersize", "# the system's paper\na4\n").string();
    const std::string legal_file = dir.write("legal", "legal\n").string();
    const struct {
        const char* pixmate_paper;  // PIXMATE_PAPER; "" leaves the system's
        std::string paperconf;      // libpaper's file
        const char* paper;
    } cases[] = {
        {"letter", a4_file, ""},
        {"a4", "", " /PS26"},
        {"A4", "", " /PS26"},
        {"legal", a4_file, " /PS3"},
        {"", a4_file, " /PS26"},
        {"", legal_file, " /PS3"},
        {"foolscap", "", ""},  // no code for it: the print job's letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pixmate_paper) + " " + c.paperconf);
        ::setenv("PIXMATE_PAPER", c.pixmate_paper, 1);
        if (c.paperconf.empty()) ::unsetenv("PAPERCONF"); else ::setenv("PAPERCONF", c.paperconf.c_str(), 1);
        Desk desk({{"PHOTO", true}});
        desk.engine.sizes["PHOTO"] = {800, 600};
        desk.run(frontend::PRINT2);
        desk.mark_all();
        desk.run(frontend::PRINT5);
        const std::vector<std::string> prints = desk.engine.commands("QV_PRANY");
        ASSERT_EQ(prints.size(), 2u);
        EXPECT_EQ(prints[0], "/NC:\\PICS\\PHOTO.GIF" + std::string(c.paper) +
                                 " /BR0 /OD0 /SS /V /WL0.65 /WT0.65 /WR7.99 /WB5.99");
        EXPECT_EQ(prints[1], "/NC:\\PICS\\" + std::string(c.paper) + " /V /O /WT0.65  /WL0.65");
    }
    ::setenv("PIXMATE_PAPER", "letter", 1);
    ::unsetenv("PAPERCONF");
}

// Every print, of a file or of the screen, stopped or not, ends the print
// stream at once: one spooler job per picture.
TEST(PictureCommands, EachPrintEndsThePrintStream) {
    const struct {
        void (*command)(frontend::Globals&);
        const char* scale;
        std::deque<std::string> prints;
        const char* entries;  // the print entries sent, in order
    } cases[] = {
        {frontend::PRINT2, " /SB", {}, "PRANY PRFLUSH PRANY PRFLUSH PRANY PRFLUSH "},
        {frontend::PRINT2, " /SS", {}, "PRANY PRFLUSH PRANY PRFLUSH PRANY PRFLUSH "},
        {frontend::PRINT5, " /SB", {}, "PRANY PRFLUSH PRANY PRFLUSH PRANY PRFLUSH "},
        {frontend::PRINT2, " /SB", {"13", "20"}, "PRANY PRFLUSH PRANY PRFLUSH "},
    };
    for (const auto& c : cases) {
        Desk desk({{"ONE", true}, {"TWO", true}, {"THREE", true}});
        desk.g.SCALE = c.scale;
        desk.engine.print_answers = c.prints;
        desk.run(c.command, "| SPACE");
        SCOPED_TRACE(desk.engine.dump());
        std::string entries;
        for (const Sent& s : desk.engine.sent)
            if (s.entry.substr(0, 5) == "QV_PR") entries += s.entry.substr(3) + " ";
        EXPECT_EQ(entries, c.entries);
    }
}

// The whole program with the real engine and a spooler: F8 and Ctrl+F8 on
// two marked pictures. Each picture is one spooler job, complete before the
// next print starts; a picture whose job the spooler failed keeps its mark.
TEST(PictureCommands, EachPrintedPictureIsOneSpoolerJob) {
    const struct {
        const char* what;
        const char* spooler;  // @ is the folder of the jobs
        bool fails;
    } cases[] = {
        // Keeps each job it took whole in a file of its own, with its title.
        {"a sound spooler",
         "job=$(mktemp @/taken.XXXXXX)\ncat > $job\necho \"$PIXMATE_JOB_TITLE\" >> @/titles\nmv $job $job.job\n", false},
        {"a spooler that reads all and ends with status 1", "cat > /dev/null\nexit 1\n", true},
        {"a spooler that never reads and ends well", "sleep 1\n", true},
        {"a spooler that reads 1,000 bytes and ends well",
         "exec dd of=/dev/null bs=1000 count=1 iflag=fullblock status=none\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ScratchDir jobs;
        std::string lines = c.spooler;
        for (std::size_t at; (at = lines.find('@')) != std::string::npos;) lines.replace(at, 1, jobs.str());
        const std::string spooler = testing_support::write_spooler(jobs, "spool.sh", lines);
        FrontEnd app({{"PIXMATE_PRN", "|" + spooler}});
        testing_support::ScratchDir drawn;
        const auto source = drawn.write("p.pgm", "P5\n32 32\n255\n" + std::string(1024, '\x60'));
        for (const char* name : {"A.GIF", "B.GIF"})
            ASSERT_TRUE(testing_support::imagemagick({source.string(), (app.dir().path() / name).string()}));
        auto whole_jobs = [&] {
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(jobs.path()))
                if (entry.path().extension() == ".job") found.push_back(testing_support::read_file(entry.path()));
            return found;
        };
        frontend::EngineCalls engine;
        std::vector<size_t> whole_jobs_at_print;
        engine.QV_PRANY = [&](std::string_view command) {
            whole_jobs_at_print.push_back(whole_jobs().size());
            return frontend::EngineCalls{}.QV_PRANY(command);
        };
        // Mark both, F8; mark both again (F3), Ctrl+F8.
        app.run("ENTER ENTER DOWN ENTER F8 SPACE F3 CTRL+F8 SPACE", engine);
        const std::string marks = app.field("DATABASE", "MARKED", 1) + app.field("DATABASE", "MARKED", 2);
        if (c.fails) {
            // The first job failed: it keeps its mark, and the command ends there.
            EXPECT_EQ(marks, "**");
            EXPECT_EQ(whole_jobs_at_print, (std::vector<size_t>{0, 0}));
            continue;
        }
        EXPECT_EQ(marks, "  ");
        EXPECT_EQ(whole_jobs_at_print, (std::vector<size_t>{0, 1, 2, 3}));
        const std::vector<std::string> printed = whole_jobs();
        ASSERT_EQ(printed.size(), 4u);
        for (const std::string& job : printed) {
            const testing_support::PclStream pcl = testing_support::read_pcl(job);
            EXPECT_TRUE(pcl.complete);
            EXPECT_EQ(pcl.form_feeds, 1);
        }
        EXPECT_EQ(jobs.read("titles"), "A.GIF\nB.GIF\nA.GIF\nB.GIF\n");
    }
}

// The whole program: F8 with size to size, then F10, from the browser.
TEST(PictureCommands, BrowserKeysRunTheCommandsAndComeBack) {
    FrontEnd app;
    app.add_files("", {"APPLE.GIF", "BANANA.PCX", "CHERRY.BMP"});
    ASSERT_TRUE(frontend::create_system_table());
    tk::table().replace("SCALE1", " /SO");
    tk::close_table();
    EngineRecorder engine;
    engine.sizes = {{"APPLE", {1000, 1000}}, {"BANANA", {1000, 1000}}, {"CHERRY", {1000, 1000}}};
    engine.view_answers = {"13"};  // the logo is not there

    // Mark BANANA and CHERRY, F8; then mark BANANA again and F10 from there.
    const auto& screens = app.run("ENTER DOWN ENTER DOWN ENTER F8 | UP ENTER F10 |", engine.calls());
    ASSERT_EQ(screens.size(), 2u);
    SCOPED_TRACE(engine.dump());
    const std::vector<std::string> prints = engine.commands("QV_PRANY");
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0], "/NC:\\BANANA.PCX /BR0 /OD0 /SB /V /WL0.65 /WT0.65 /WR7.99 /WB5.99");
    EXPECT_EQ(prints[1], "/NC:\\CHERRY.BMP /BR0 /OD0 /SB /V /WL0.65 /WT0.65 /WR7.99 /WB5.99");
    EXPECT_EQ(engine.commands("QV_ANY").back(), "/NC:\\BANANA.PCX /PF /WR639 /WB479 /SO");

    for (const Screen& s : screens) {
        SCOPED_TRACE(s.dump());
        EXPECT_EQ(s.at(7, 43, 35), "PIXEL SCALE - SIZE TO SIZE         ");
        EXPECT_EQ(s.at(6, 43, 35), "WINDOW SIZE - FULL     - 639 x 479 ");
        for (int row = 4; row <= 6; ++row) EXPECT_EQ(s.ch(row, 24), ' ') << row;
    }
    // Back on the row where each command started: CHERRY, then BANANA.
    EXPECT_NE(screens[0].attr(6, 3), screens[0].attr(5, 3)) << screens[0].dump();
    EXPECT_EQ(screens[0].attr(4, 3), screens[0].attr(5, 3));
    EXPECT_NE(screens[1].attr(5, 3), screens[1].attr(4, 3)) << screens[1].dump();
    EXPECT_EQ(screens[1].attr(4, 3), screens[1].attr(6, 3));
}

}  // namespace
}  // namespace frontend_test
