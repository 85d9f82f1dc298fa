// The build's ROM font maker refuses to make fonts without every console
// font file, naming the missing ones, and leaves no source behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;

// Built beside qv.
std::string make_rom_fonts_binary() { return (fs::path(PIXMATE_QV_BINARY).parent_path() / "make_rom_fonts").string(); }

TEST(MakeRomFonts, MissingConsoleFontsAreNamedAndNothingIsWritten) {
    testing_support::ScratchDir dir;
    dir.write("fonts/lat1-16.psf.gz", "no font at all");
    const fs::path out = dir.path() / "fonts.cpp";
    const auto result = run_program({make_rom_fonts_binary(), (dir.path() / "fonts").string(), out.string()});
    EXPECT_EQ(result.status, 1);
    for (const char* name : {"default8x16.psf.gz", "lat1-16.psf.gz", "LatArCyrHeb-08.psf.gz"})
        EXPECT_NE(result.err.find(name), std::string::npos) << name << "\n" << result.err;
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
