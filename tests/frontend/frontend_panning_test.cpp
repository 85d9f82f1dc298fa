// A picture larger than the screen, shown size to size (the preference or
// Alt+X), panned with the arrows, Home and End while it waits: each view is
// one engine call, and the screen then holds the picture's own pixels at the
// place panned to. Where the picture fits, Left and Right go back and on.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/jobs/entries.h"
#include "frontend/picture_pan.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/table.h"
#include "tests/frontend/frontend_harness_test.h"
#include "tests/support/reader_support.h"

namespace frontend_test {
namespace {

namespace tk = frontend::toolkit;
using frontend::PanArea;
using frontend::PanKey;
using frontend::PanPlace;
using frontend::PictureSize;
using testing_support::RgbPicture;

TEST(PanArithmetic, WhereAKeyTakesTheView) {
    const PanArea area = *frontend::pan_area({1600, 1200}, {640, 480});
    const struct {
        PanPlace from;
        PanKey key;
        PanPlace to;
    } cases[] = {
        {{0, 0}, PanKey::right, {128, 0}},      // a fifth of the window
        {{128, 0}, PanKey::down, {128, 96}},
        {{128, 96}, PanKey::end, {960, 720}},   // the bottom-right corner
        {{960, 720}, PanKey::home, {0, 0}},
        {{0, 0}, PanKey::left, {0, 0}},         // never beyond an edge
        {{0, 0}, PanKey::up, {0, 0}},
        {{900, 700}, PanKey::right, {960, 700}},
        {{900, 700}, PanKey::down, {900, 720}},
        {{960, 50}, PanKey::left, {832, 50}},
        {{10, 50}, PanKey::up, {10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " key " + std::to_string(int(c.key)));
        const PanPlace to = frontend::pan_to(area, c.from, c.key);
        EXPECT_EQ(to.x, c.to.x);
        EXPECT_EQ(to.y, c.to.y);
    }
    EXPECT_EQ(frontend::source_rectangle(area, {128, 96}), " /IT96 /IB575 /IL128 /IR767");
}

TEST(PanArithmetic, OnlyAPictureLargerThanItsWindowPans) {
    EXPECT_FALSE(frontend::pan_area({640, 480}, {640, 480}));
    EXPECT_FALSE(frontend::pan_area({320, 200}, {640, 480}));
    EXPECT_FALSE(frontend::pan_area({0, 0}, {640, 480}));
    // Wider only: it pans across, and its rows are all shown.
    const auto wide = frontend::pan_area({2000, 100}, {640, 480});
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->view.width, 640);
    EXPECT_EQ(wide->view.height, 100);
    EXPECT_EQ(frontend::pan_to(*wide, {}, PanKey::end), (PanPlace{1360, 0}));
    // The window of a view string, as the engine keeps it on the screen.
    const struct {
        PictureSize edges, screen, window;
    } windows[] = {
        {{639, 479}, {640, 480}, {640, 480}},
        {{480, 360}, {640, 480}, {481, 361}},
        {{0, 0}, {640, 480}, {640, 480}},      // no window switches: the screen
        {{1023, 767}, {640, 480}, {640, 480}}, // off the screen: the screen
        {{639, 479}, {320, 200}, {320, 200}},
    };
    for (const auto& w : windows) {
        const PictureSize got = frontend::shown_window(w.edges, w.screen);
        EXPECT_EQ(got.width, w.window.width) << w.edges.width;
        EXPECT_EQ(got.height, w.window.height) << w.edges.height;
    }
}

constexpr int big_width = 1600;
constexpr int big_height = 1200;
constexpr int block = 100;

// Blocks of 100 x 100 pixels, each of a colour of its own (192 colours): every
// place shows other pixels. Made by ImageMagick in the format of `name`'s
// extension (a BMP is stored bottom row first).
void write_blocks(const testing_support::ScratchDir& dir, const std::string& name, int width = big_width,
                  int height = big_height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int column = x / block, row = y / block;
            ppm += static_cast<char>(column * 16 + 4);
            ppm += static_cast<char>(row * 20 + 8);
            ppm += static_cast<char>((column + row) % 2 ? 200 : 60);
        }
    const auto source = dir.write("DRAWING.PPM", ppm);
    std::vector<std::string> args{source.string()};
    if (name.ends_with(".BMP")) args.insert(args.end(), {"-type", "Palette"});
    args.push_back((dir.path() / name).string());
    ASSERT_TRUE(testing_support::imagemagick(args));
    std::filesystem::remove(source);
}

// What a 6-bit DAC shows of an 8-bit palette colour (host/png_writer's rule).
uint8_t through_dac(uint8_t component) {
    const int six = component >> 2;
    return static_cast<uint8_t>(six * 4 + six / 16);
}

RgbPicture picture_part(const RgbPicture& picture, PanPlace at, int width, int height) {
    RgbPicture part{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            part.rgb.push_back(through_dac(
                picture.rgb[(std::size_t(at.y + y) * picture.width + std::size_t(at.x)) * 3 + std::size_t(x)]));
    return part;
}

// Every view the engine drew: its command string and the screen after it.
struct Drawn {
    std::string command;
    RgbPicture screen;
};

struct PanRun {
    std::vector<Drawn> views;
    std::vector<machine::Tone> tones;

    std::size_t error_tones() const {
        std::size_t count = 0;
        for (const machine::Tone& tone : tones) count += tone.frequency == tk::error_tone_hz;
        return count;
    }
};

// pixmate on drive C:'s pictures with these preferences: the folder prompt,
// every file marked, F10, then `keys`. `while_drawing` runs inside each
// engine call that draws (its number from 0).
PanRun run_show(FrontEnd& app, const std::string& scale, const std::string& windr, const std::string& windb,
                const std::string& keys, const std::function<void(std::size_t)>& while_drawing = {}) {
    EXPECT_TRUE(frontend::create_system_table());
    tk::table().replace("SCALE1", scale);
    tk::table().replace("WINDR1", windr);
    tk::table().replace("WINDB1", windb);
    tk::table().replace("TESTIME1", 0);  // each picture waits for a key
    tk::close_table();
    PanRun run;
    frontend::EngineCalls engine;
    engine.QV_ANY = [&](std::string_view command) {
        // The start-up picture is none of the show's.
        if (!command.starts_with("/NC:")) return engine::QV_ANY(command);
        if (while_drawing) while_drawing(run.views.size());
        auto answer = engine::QV_ANY(command);
        const machine::RgbImage shown = app.machine().render();
        run.views.push_back({std::string(command), {shown.width, shown.height, shown.rgb}});
        return answer;
    };
    app.run("ENTER F3 F10 " + keys + " ESC ESC ESC", engine);
    run.tones = app.tones();
    return run;
}

RgbPicture screen_part(const RgbPicture& screen, int width, int height) {
    return testing_support::screen_top_left({screen.width, screen.height, screen.rgb}, width, height);
}

TEST(PanningInTheShell, ArrowsHomeAndEndShowThePictureAtEachPlace) {
    const struct {
        const char* what;
        const char* file;
        const char* scale;
        const char* windr;
        const char* windb;
        const char* first_keys;  // to the size-to-size view
        const char* view_string;
        int width, height;  // of the window
    } cases[] = {
        {"size to size by preference", "BIG.GIF", " /SO", " /WR639", " /WB479", "", " /PF /WR639 /WB479 /SO", 640,
         480},
        {"Alt+X from best fit", "BIG.GIF", " /SB", " /WR639", " /WB479", "ALT+X", " /SO /PF", 640, 480},
        {"a window of 3/4", "BIG.GIF", " /SO", " /WR480", " /WB360", "", " /PF /WR480 /WB360 /SO", 481, 361},
        {"a BMP stored bottom row first", "BIG.BMP", " /SO", " /WR639", " /WB479", "", " /PF /WR639 /WB479 /SO",
         640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEnd app;
        write_blocks(app.dir(), c.file);
        const auto picture = testing_support::decode_with_imagemagick(app.dir().path() / c.file);
        ASSERT_TRUE(picture);
        const PanRun run = run_show(app, c.scale, c.windr, c.windb, std::string(c.first_keys) + " RIGHT DOWN END HOME");
        const std::string name = std::string("/NC:\\") + c.file;
        const int step_x = c.width / 5, step_y = c.height / 5;
        const PanPlace end{big_width - c.width, big_height - c.height};
        const struct {
            PanPlace at;
            std::string rectangle;
        } views[] = {
            {{0, 0}, ""},
            {{step_x, 0}, " /IT0 /IB" + std::to_string(c.height - 1) + " /IL" + std::to_string(step_x) + " /IR" +
                              std::to_string(step_x + c.width - 1)},
            {{step_x, step_y}, " /IT" + std::to_string(step_y) + " /IB" + std::to_string(step_y + c.height - 1) +
                                   " /IL" + std::to_string(step_x) + " /IR" + std::to_string(step_x + c.width - 1)},
            {end, " /IT" + std::to_string(end.y) + " /IB1199 /IL" + std::to_string(end.x) + " /IR1599"},
            {{0, 0}, ""},
        };
        // The last views drawn are the size-to-size one and its four pans.
        ASSERT_GE(run.views.size(), 5u);
        const std::size_t first = run.views.size() - 5;
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE("view " + std::to_string(i));
            const Drawn& drawn = run.views[first + i];
            EXPECT_EQ(drawn.command, name + c.view_string + views[i].rectangle);
            EXPECT_EQ(testing_support::first_difference(screen_part(drawn.screen, c.width, c.height),
                                                        picture_part(*picture, views[i].at, c.width, c.height)),
                      "");
        }
        EXPECT_EQ(run.error_tones(), 0u);
    }
}

TEST(PanningInTheShell, AKeyThatCannotMoveOnlySoundsAndDrawsNothing) {
    FrontEnd app;
    write_blocks(app.dir(), "BIG.GIF");
    // At the top-left Left and Up cannot move; at the bottom-right Right,
    // Down and End cannot.
    const PanRun run = run_show(app, " /SO", " /WR639", " /WB479", "LEFT UP HOME END RIGHT DOWN END");
    std::vector<std::string> drawn;
    for (const Drawn& d : run.views) drawn.push_back(d.command);
    EXPECT_EQ(drawn, (std::vector<std::string>{"/NC:\\BIG.GIF /PF /WR639 /WB479 /SO",
                                               "/NC:\\BIG.GIF /PF /WR639 /WB479 /SO /IT720 /IB1199 /IL960 /IR1599"}));
    EXPECT_EQ(run.error_tones(), 6u);
}

// Where the picture fits, Left and Right go back and on as they always
// did; where it pans, PgUp and Backspace go back and Space, Enter and PgDn
// go on.
TEST(PanningInTheShell, LeftAndRightGoBackAndOnWhereThePictureFits) {
    FrontEnd app;
    write_blocks(app.dir(), "A.GIF", 320, 200);
    write_blocks(app.dir(), "BIG.GIF");
    write_blocks(app.dir(), "C.GIF", 320, 200);
    const PanRun run = run_show(app, " /SO", " /WR639", " /WB479", "RIGHT RIGHT PGUP LEFT RIGHT PGDN LEFT BKSP SPACE");
    std::string shown;
    for (const Drawn& d : run.views) {
        const std::size_t name = d.command.find('\\') + 1;
        shown += d.command.substr(name, d.command.find('.') - name);
        if (d.command.find(" /IL") != std::string::npos) shown += "@" + d.command.substr(d.command.find(" /IL") + 4, 3);
        shown += " ";
    }
    // Right from A goes on; Right on BIG pans; PgUp goes back to A, where
    // Left (the first picture) only sounds; Right on to BIG, PgDn on to C,
    // Left back to BIG, Backspace back to A, Space on.
    EXPECT_EQ(shown, "A BIG BIG@128 A BIG C BIG A BIG ");
    EXPECT_EQ(run.error_tones(), 1u);
}

// Alt+O shows the picture again, and F1 lists the keys and brings it back:
// both where it was panned to.
TEST(PanningInTheShell, AltOAndF1ComeBackAtThePannedPlace) {
    FrontEnd app;
    write_blocks(app.dir(), "BIG.GIF");
    const PanRun run = run_show(app, " /SO", " /WR639", " /WB479", "END UP ALT+O F1 SPACE");
    const std::string panned = "/NC:\\BIG.GIF /PF /WR639 /WB479 /SO /IT624 /IB1103 /IL960 /IR1599";
    ASSERT_EQ(run.views.size(), 5u);
    EXPECT_EQ(run.views[2].command, panned);
    EXPECT_EQ(run.views[3].command, panned);
    EXPECT_EQ(run.views[4].command, panned);
    EXPECT_EQ(run.views[4].screen, run.views[2].screen);
}

// Keys typed while a view is drawn: the repeats of the pan key are dropped
// (a key held down pans once a drawing, not once a repeat), the next other
// key still counts.
TEST(PanningInTheShell, RepeatsOfAPanKeyTypedWhileDrawingAreDropped) {
    FrontEnd app;
    write_blocks(app.dir(), "BIG.GIF");
    const PanRun run = run_show(app, " /SO", " /WR639", " /WB479", "RIGHT", [&](std::size_t view) {
        if (view != 1) return;
        for (int i = 0; i < 6; ++i) tk::put_key(tk::key::right);
        tk::put_key(tk::key::down);
        tk::put_key(tk::key::right);
    });
    std::vector<std::string> drawn;
    for (const Drawn& d : run.views) drawn.push_back(d.command.substr(d.command.find("/SO")));
    EXPECT_EQ(drawn, (std::vector<std::string>{"/SO", "/SO /IT0 /IB479 /IL128 /IR767",
                                               "/SO /IT96 /IB575 /IL128 /IR767", "/SO /IT96 /IB575 /IL256 /IR895"}));
}

}  // namespace
}  // namespace frontend_test
