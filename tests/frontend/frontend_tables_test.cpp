// The tables at start-up: made when missing, replaced when damaged with the
// old file kept and one message.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/frontend/frontend_harness_test.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;

TEST(StartupTables, MissingTablesAreMadeWithFirstRunValues) {
    FrontEnd app;
    app.add_files("PIX-MATE", {"A.GIF"});
    const auto& screens = app.run("|");
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].at(12, 14, 10), "ENTER IN F") << "no message before the prompt\n" << screens[0].dump();
    const struct {
        const char* field;
        const char* value;
    } fields[] = {{"PRINTER1", "HP LASERJET II/III  "}, {"PDRV1", " /OD0"},    {"MODE1", " /M41"},
                  {"RES1", "640 x 480 "},             {"SCALE1", " /SB"},    {"WINDR1", " /WR639 "},
                  {"WINDB1", " /WB479"},              {"VIDEO20", "SVGA"},   {"WINDOW1", "FULL    "},
                  {"BR2", " /BR0   "}};
    for (const auto& f : fields) EXPECT_EQ(app.field("SYSTEM", f.field), f.value) << f.field;
    EXPECT_EQ(app.number("SYSTEM", "TESTIME1"), 33000);
    EXPECT_TRUE(fs::exists(app.dir().path() / "DATABASE.DBF"));
}

TEST(StartupTables, DamagedTableIsKeptAndReplaced) {
    const struct {
        const char* file;
        const char* backup;
        std::string bytes;
    } cases[] = {{"SYSTEM.DBF", "SYSTEM.BAK", "not a table at all"},
                 {"DATABASE.DBF", "DATABASE.BAK", std::string("\x03\x7e\x01\x01\xff\xff\xff\x7f", 8)},
                 {"SYSTEM.DBF", "SYSTEM.BAK", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        FrontEnd app;
        app.add_files("PIX-MATE", {"A.GIF"});
        app.dir().write(c.file, c.bytes);
        const auto& screens = app.run("| SPACE ENTER SPACE |");
        ASSERT_EQ(screens.size(), 2u);
        const Screen& box = screens[0];
        SCOPED_TRACE(box.dump());
        EXPECT_EQ(box.at(8, 33, 13), " TABLE ERROR ");
        const std::string line = std::string(c.file) + " WAS DAMAGED, KEPT AS " + c.backup;
        EXPECT_EQ(box.at(10, 13, line.size()), line);
        EXPECT_EQ(box.at(12, 13, 10), "          ") << "one table named";
        EXPECT_EQ(testing_support::read_file(app.dir().path() / c.backup), c.bytes);
        // The program goes on with sound tables.
        EXPECT_EQ(screens[1].at(4, 3, 1), "A") << screens[1].dump();
        EXPECT_EQ(app.field("SYSTEM", "PDRV1"), " /OD0");
    }
}

TEST(StartupTables, EarlierBackupIsNotOverwritten) {
    FrontEnd app;
    app.dir().write("SYSTEM.DBF", "damaged again");
    app.dir().write("SYSTEM.BAK", "first backup");
    app.run("");
    EXPECT_EQ(testing_support::read_file(app.dir().path() / "SYSTEM.BAK"), "first backup");
    EXPECT_EQ(testing_support::read_file(app.dir().path() / "SYSTEM.B01"), "damaged again");
}

}  // namespace
}  // namespace frontend_test
