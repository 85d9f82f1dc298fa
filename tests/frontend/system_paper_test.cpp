// F8 on the system's paper: a PostScript print rendered by Ghostscript on
// that paper puts the picture where the print string's switches say, within
// a hundredth of an inch, on A4 as on letter.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <cctype>
#include <vector>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::ScratchDir;

std::string pixmate_binary() { return (fs::path(PIXMATE_QV_BINARY).parent_path() / "pixmate").string(); }

constexpr int render_dpi = 300;

struct Corner {
    int left = -1;
    int top = -1;
};

// The top-left corner of what is not white on a PGM page.
Corner ink_corner(const std::string& pgm) {
    // The header: "P5", then width, height and maximum, with "#" comments.
    std::size_t at = 0;
    std::vector<std::string> fields;
    while (fields.size() < 4 && at < pgm.size()) {
        if (pgm[at] == '#') {
            at = pgm.find('\n', at);
            if (at == std::string::npos) return {};
        } else if (std::isspace(static_cast<unsigned char>(pgm[at]))) {
            ++at;
        } else {
            const std::size_t end = pgm.find_first_of(" \t\r\n", at);
            if (end == std::string::npos) return {};
            fields.push_back(pgm.substr(at, end - at));
            at = end;
        }
    }
    if (fields.size() < 4) return {};
    const std::string& magic = fields[0];
    const int width = std::stoi(fields[1]);
    const int height = std::stoi(fields[2]);
    const std::string pixels = pgm.substr(at + 1);
    Corner corner;
    if (magic != "P5" || pixels.size() < static_cast<std::size_t>(width) * height) return corner;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]) > 200) continue;
            if (corner.top < 0) corner.top = y;
            if (corner.left < 0 || x < corner.left) corner.left = x;
        }
    }
    return corner;
}

TEST(SystemPaper, F8PlacesThePictureOnTheSystemsPaper) {
    ScratchDir dir;    // drive C:, the picture alone
    ScratchDir aside;  // the paper's setting, the print and the screen
    const std::string a4_conf = aside.write("papersize", "a4\n").string();
    const struct {
        const char* what;
        std::map<std::string, std::string> settings;
        const char* gs_paper;
    } cases[] = {
        {"PIXMATE_PAPER=a4", {{"PIXMATE_PAPER", "a4"}}, "a4"},
        {"libpaper's a4", {{"PIXMATE_PAPER", ""}, {"PAPERCONF", a4_conf}}, "a4"},
        {"letter", {{"PIXMATE_PAPER", "letter"}}, "letter"},
    };
    ASSERT_EQ(run_program({"/usr/bin/convert", "-size", "64x48", "xc:black", (dir.path() / "DOT.GIF").string()})
                  .status,
              0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = aside.path() / "out.ps";
        fs::remove(out);
        std::map<std::string, std::string> env = c.settings;
        env["PIXMATE_PRN"] = out.string();
        env["PIXMATE_DRIVES"] = "C=" + dir.str();
        // PostScript (grey) chosen from the top of the printer menu (which opens
        // on the printer in force), the picture marked and printed.
        const fs::path dump = aside.path() / "screen.txt";
        const auto run = run_program({pixmate_binary(), "--backend", "headless", "--keys",
                                      "ENTER F2 ENTER HOME DOWN ENTER ESC F3 F8", "--text-dump", dump.string()},
                                     env, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(fs::exists(out));
        // The panel says which paper, and where the print went.
        const std::string screen = testing_support::read_file(dump);
        EXPECT_NE(screen.find(std::string("PAPER - ") + (c.gs_paper == std::string("a4") ? "A4" : "LETTER")),
                  std::string::npos) << screen;
        EXPECT_NE(screen.find("PRINTED TO ..."), std::string::npos) << screen;
        EXPECT_NE(screen.find("/out.ps"), std::string::npos) << screen;
        const auto page = run_program({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw",
                                       "-r" + std::to_string(render_dpi), std::string("-sPAPERSIZE=") + c.gs_paper,
                                       "-dFIXEDMEDIA", "-sOutputFile=-", out.string()});
        ASSERT_EQ(page.status, 0) << page.err;
        const Corner corner = ink_corner(page.out);
        // " /WL0.65 /WT0.65": 195 dots at 300 dpi; 3 dots are a hundredth of an inch.
        // The print job's A4 is 11.7 inches high, the sheet 11.69: a corner
        // placed from the top may stand a dot higher than on letter. Without
        // the system's paper it would stand 0.69 inch (207 dots) lower.
        EXPECT_NEAR(corner.left, 195, 4) << corner.left << "," << corner.top;
        EXPECT_NEAR(corner.top, 195, 4) << corner.left << "," << corner.top;
    }
}

}  // namespace
