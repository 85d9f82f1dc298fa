// The tables at start-up: made when missing, replaced when damaged with the
// old file kept and one message; a table that takes no writes is never
// replaced nor backed up.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "frontend/startup_tables.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/memory_files.h"
#include "frontend/toolkit/saved_files.h"
#include "frontend/toolkit/table.h"
#include "tests/frontend/frontend_harness_test.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;

// The home folder starts without tables, so everything read back below was written by this one
// start.
TEST(StartupTables, MissingTablesAreMadeWithFirstRunValues) {
    FrontEnd app;
    app.add_files("", {"A.GIF"});
    const auto& screens = app.run("|");
    ASSERT_EQ(screens.size(), 1u);
    // The prompt stands where a message box would have covered it, which shows that making missing
    // tables is not reported as damage.
    EXPECT_EQ(screens[0].at(12, 14, 10), "ENTER IN F") << "no message before the prompt\n" << screens[0].dump();
    // Values come back padded to the width of their field, so the blanks at the end are part of
    // what is compared.
    const struct {
        const char* field;
        const char* value;
    } fields[] = {{"PRINTER1", "HP LASERJET II/III  "}, {"PDRV1", " /OD0"},    {"MODE1", " /M41"},
                  {"RES1", "640 x 480 "},             {"SCALE1", " /SB"},    {"WINDR1", " /WR639 "},
                  {"WINDB1", " /WB479"},              {"VIDEO20", "SVGA"},   {"WINDOW1", "FULL    "},
                  {"BR2", " /BR0   "}};
    for (const auto& f : fields) EXPECT_EQ(app.field("SYSTEM", f.field), f.value) << f.field;
    // At 11000 counts to the second this is a viewing time of 3 seconds.
    EXPECT_EQ(app.number("SYSTEM", "TESTIME1"), 33000);
    EXPECT_TRUE(fs::exists(app.home().path() / "DATABASE.DBF"));
}

// Three kinds of damage: plain text, a file of only eight bytes and an empty file. The empty one
// counts as damaged, not as missing, so it is backed up too.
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
        app.add_files("", {"A.GIF"});
        app.home().write(c.file, c.bytes);
        // The first mark catches the message box; the keys after it leave the box and reach the
        // browser for the second.
        const auto& screens = app.run("| SPACE ENTER SPACE |");
        ASSERT_EQ(screens.size(), 2u);
        const Screen& box = screens[0];
        SCOPED_TRACE(box.dump());
        EXPECT_EQ(box.at(8, 33, 13), " TABLE ERROR ");
        const std::string line = std::string(c.file) + " WAS DAMAGED, KEPT AS " + c.backup;
        EXPECT_EQ(box.at(10, 13, line.size()), line);
        // A second damaged table would be named here, so blanks show that the table which was
        // merely missing is not reported.
        EXPECT_EQ(box.at(12, 13, 10), "          ") << "one table named";
        // The backup must hold the damaged bytes unchanged, even when there are none.
        EXPECT_EQ(testing_support::read_file(app.home().path() / c.backup), c.bytes);
        // The program goes on with sound tables.
        EXPECT_EQ(screens[1].at(4, 3, 1), "A") << screens[1].dump();
        // Holds for the DATABASE.DBF case as well, where SYSTEM.DBF was missing and is made at the
        // same start.
        EXPECT_EQ(app.field("SYSTEM", "PDRV1"), " /OD0");
    }
}

// With SYSTEM.BAK taken, the damaged table goes to the next name, SYSTEM.B01, and the older backup
// keeps its content.
TEST(StartupTables, EarlierBackupIsNotOverwritten) {
    FrontEnd app;
    app.home().write("SYSTEM.DBF", "damaged again");
    app.home().write("SYSTEM.BAK", "first backup");
    app.run("");
    EXPECT_EQ(testing_support::read_file(app.home().path() / "SYSTEM.BAK"), "first backup");
    EXPECT_EQ(testing_support::read_file(app.home().path() / "SYSTEM.B01"), "damaged again");
}

// Scratch files that a run killed while saving left behind go at the next
// start; only the program's own do, and never those of a run still going.
TEST(StartupTables, StaleScratchFilesAreRemovedAtStart) {
    // A scratch name carries the number of the process that made it. This test's own number stands
    // for a run still going; 99999999 is above the highest process number Linux gives out, so its
    // owner cannot be alive.
    const std::string own = std::to_string(::getpid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".pixmate_99999999_1.new", true},
        {"pxtable_99999999_12.dbf", true},  // left by earlier versions
        {".pixmate_" + own + "_1.new", false},
        {"pxtable_notes.dbf", false},
        {"pxtable_99999999_1.dbf.bak", false},
        {".pixmate_99999999_x.new", false},
        {"PXTABLE_99999999_1.DBF", false},
    };
    FrontEnd app;
    app.add_files("", {"A.GIF"});
    for (const auto& c : cases) app.home().write(c.name, "scratch");
    // The name fits the pattern and its process is gone, so only its being a folder can save it.
    fs::create_directory(app.home().path() / ".pixmate_99999998_1.new");
    app.run("");
    // The names that stay each miss one condition: a live owner, no process number, something
    // after the ending, a letter in place of the counter, or capitals.
    for (const auto& c : cases) EXPECT_EQ(fs::exists(app.home().path() / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(app.home().path() / ".pixmate_99999998_1.new")) << "a folder is no scratch file";
}

// Stands in for a read-only file or folder while it lives: the tests run as
// root, whom file modes do not stop.
class RefusedWrites {
public:
    // The function is asked about a path and answers true to refuse the write.
    explicit RefusedWrites(std::function<bool(const std::string&)> refused) {
        frontend::toolkit::refuse_host_writes(std::move(refused));
    }
    // An empty function lifts the refusal, so later tests can write again. It does so whichever
    // object set the last one, so two of these must not live at once.
    ~RefusedWrites() { frontend::toolkit::refuse_host_writes({}); }
    // A copy would lift the refusal when it died, while the first object still counted on it.
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;
};

// What takes no writes, as the tests below stand it in.
struct Refusal {
    const char* what;
    std::function<bool(const std::string&)> refused;
};
// Only the file name is compared, so this works in whatever folder the test gets, and the other
// files there still take writes.
const Refusal read_only_system{"read-only SYSTEM.DBF",
                               [](const std::string& path) { return fs::path(path).filename() == "SYSTEM.DBF"; }};
const Refusal read_only_folder{"read-only folder", [](const std::string&) { return true; }};

// SYSTEM.DBF with the DeskJet chosen, as a user would have left it.
void write_custom_system(FrontEnd& app) {
    // Makes the tables as a normal start does, then changes the first record. It needs a writable
    // folder, so call it before a RefusedWrites is set up. The table is closed at the end so that
    // the next run opens it afresh.
    app.run_with_keys("", [&] {
        frontend::prepare_tables();
        namespace tk = frontend::toolkit;
        tk::open_table(app.home().str() + "/SYSTEM");
        tk::table().go_to(1);
        tk::table().replace("PRINTER1", "DESKJET 550C");
        tk::table().replace("PDRV1", " /OD5");
        tk::close_table();
    });
}

// The file must still be read: the user's printer shows on the panel, and a change made in the
// menu shows for this run while the file keeps its bytes.
TEST(StartupTables, SystemTableThatTakesNoWritesIsReadAndNeverReplaced) {
    const Refusal cases[] = {read_only_system, read_only_folder};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEnd app;
        app.add_files("", {"A.GIF"});
        write_custom_system(app);
        // Leaves the program a table to make, which the read-only folder then refuses.
        fs::remove(app.home().path() / "DATABASE.DBF");
        const std::string before = app.home().read("SYSTEM.DBF");
        // Comes after the set-up, which has to write, and ends with each turn of the loop, before
        // the next case prepares its own folder.
        RefusedWrites refusal(c.refused);
        // Past the notice to the browser, then the printer changed for this run.
        const auto& screens = app.run("| SPACE ENTER SPACE | F2 ENTER HOME DOWN ENTER ESC |");
        ASSERT_EQ(screens.size(), 3u);
        const Screen& box = screens[0];
        SCOPED_TRACE(box.dump());
        EXPECT_EQ(box.at(8, 34, 13), " PREFERENCES ");
        EXPECT_EQ(box.at(10, 13, 29), "SYSTEM.DBF CANNOT BE WRITTEN.");
        EXPECT_EQ(screens[1].at(5, 43, 27), "PRINTER TYPE - DESKJET 550C") << screens[1].dump();
        EXPECT_EQ(screens[1].at(4, 3, 1), "A") << "the browser works";
        EXPECT_EQ(screens[2].at(5, 43, 32), "PRINTER TYPE - POSTSCRIPT - GRAY") << screens[2].dump();
        EXPECT_EQ(app.home().read("SYSTEM.DBF"), before);
        EXPECT_FALSE(fs::exists(app.home().path() / "SYSTEM.BAK"));
        // Compares pointers, not text. That works because the array holds copies of the Refusal
        // objects and a copy keeps the same pointer.
        if (c.what == read_only_folder.what) {
            EXPECT_FALSE(fs::exists(app.home().path() / "DATABASE.DBF")) << "built in memory";
            EXPECT_FALSE(fs::exists(app.home().path() / "RGH.TXT"));
        }
    }
}

TEST(StartupTables, DamagedTableThatCannotBeReplacedStaysAsItIs) {
    const Refusal cases[] = {
        read_only_system,
        read_only_folder,
        // The copy is made, then the new table cannot be: the copy goes again.
        {"no new table in the folder",
         [](const std::string& path) {
             // Refuses only names that the program recognises as its own scratch files. The backup
             // can therefore be written, and the failure comes at the step after it.
             return frontend::toolkit::scratch_file_process(fs::path(path).filename().string()).has_value();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEnd app;
        app.add_files("", {"A.GIF"});
        app.home().write("SYSTEM.DBF", "not a table at all");
        RefusedWrites refusal(c.refused);
        // The second start must meet the same damage and say the same. A backup left by the first
        // would show up here, or push the next one to a further number, which is why several
        // backup names are checked below.
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            const auto& screens = app.run("| SPACE ENTER SPACE |");
            ASSERT_EQ(screens.size(), 2u);
            const Screen& box = screens[0];
            SCOPED_TRACE(box.dump());
            EXPECT_EQ(box.at(8, 33, 13), " TABLE ERROR ");
            EXPECT_EQ(box.at(10, 13, 44), "SYSTEM.DBF IS DAMAGED AND CANNOT BE REPLACED");
            EXPECT_EQ(box.at(13, 13, 46), "FIRST-RUN VALUES SERVE UNTIL THE PROGRAM ENDS.");
            EXPECT_EQ(screens[1].at(4, 3, 1), "A") << screens[1].dump();
            // The damaged file gave no values, so the panel shows the first-run printer.
            EXPECT_EQ(screens[1].at(5, 43, 34), "PRINTER TYPE - HP LASERJET II/III ");
        }
        EXPECT_EQ(app.home().read("SYSTEM.DBF"), "not a table at all");
        for (const char* backup : {"SYSTEM.BAK", "SYSTEM.B01", "SYSTEM.B02"}) {
            EXPECT_FALSE(fs::exists(app.home().path() / backup)) << backup;
        }
    }
}

}  // namespace
}  // namespace frontend_test

namespace frontend_test {
namespace {

// A SYSTEM from before the printer destination was kept: read as it is, the
// destination as set up; choosing one makes the table anew with every
// value it held.
TEST(StartupTables, SystemTableWithoutTheDestinationFieldIsReadAndKept) {
    FrontEnd app;
    app.add_files("", {"A.GIF"});
    app.run_with_keys("", [&] {
        namespace tk = frontend::toolkit;
        // The twelve fields of the older layout; PRDEST1 is the one that is absent.
        const std::vector<tk::FieldDefinition> old_fields{
            {"PRINTER1", tk::FieldType::character, 20, 0}, {"PDRV1", tk::FieldType::character, 5, 0},
            {"VIDEO1", tk::FieldType::character, 9, 0},    {"MODE1", tk::FieldType::character, 5, 0},
            {"RES1", tk::FieldType::character, 10, 0},     {"SCALE1", tk::FieldType::character, 4, 0},
            {"WINDR1", tk::FieldType::character, 8, 0},    {"WINDB1", tk::FieldType::character, 7, 0},
            {"VIDEO20", tk::FieldType::character, 4, 0},   {"WINDOW1", tk::FieldType::character, 8, 0},
            {"BR2", tk::FieldType::character, 8, 0},       {"TESTIME1", tk::FieldType::numeric, 7, 0}};
        // A fatal failure here leaves only the lambda, not the test, so the checks after it would
        // still run.
        ASSERT_TRUE(tk::create_table(app.home().str() + "/SYSTEM", old_fields));
        // The new table has no records, and replace needs one to write into.
        tk::table().append_blank();
        const std::pair<const char*, const char*> values[] = {
            {"PRINTER1", "DESKJET 550C"}, {"PDRV1", " /OD5"}, {"MODE1", " /M41"}, {"SCALE1", " /SS"},
            {"WINDR1", " /WR480"}, {"WINDB1", " /WB360"}, {"VIDEO20", "SVGA"}, {"WINDOW1", "3/4 SIZE"},
            {"BR2", " /BR-30"}, {"RES1", "640 x 480 "}};
        for (const auto& [field, value] : values) tk::table().replace(field, value);
        // Numeric field, so it is given a number and kept out of the list of strings above.
        tk::table().replace("TESTIME1", 55000.0);
        tk::close_table();
    });
    // Read without a word, the destination as set up.
    const auto& screens = app.run("| ENTER |");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1].at(5, 43, 27), "PRINTER TYPE - DESKJET 550C") << screens[1].dump();
    EXPECT_EQ(screens[1].at(15, 43, 12), "PRINTS TO - ") << screens[1].dump();
    // A missing field is not damage: no backup is made and the table is not replaced merely for
    // being read.
    EXPECT_FALSE(fs::exists(app.home().path() / "SYSTEM.BAK"));
    // The file chosen as the destination, as the printer menu writes it.
    app.run_with_keys("", [] {
        frontend::Globals g;
        // Loading first fills g with the stored printer; without it the write below would store
        // what a fresh Globals holds over the DeskJet.
        frontend::load_system(g);
        EXPECT_EQ(g.PRDEST, "");
        g.PRDEST = "FILE";
        // PRDEST1 has no place in the old layout, so this write makes the table anew. Only the
        // three named fields come from g.
        frontend::write_system(g, {"PRINTER1", "PDRV1", "PRDEST1"});
    });
    EXPECT_EQ(app.field("SYSTEM", "PDRV1"), " /OD5");
    EXPECT_EQ(app.field("SYSTEM", "PRDEST1").substr(0, 5), "FILE ");
    // None of these fields was named in the write, so they can only have come across from the old
    // table. They are padded to their field: " /BR-30" gains one blank to fill eight.
    for (const auto& [field, value] : {std::pair<const char*, const char*>{"SCALE1", " /SS"},
                                       {"WINDOW1", "3/4 SIZE"}, {"BR2", " /BR-30 "}, {"WINDR1", " /WR480 "}})
        EXPECT_EQ(app.field("SYSTEM", field), value) << field;
    EXPECT_EQ(app.number("SYSTEM", "TESTIME1"), 55000);
}

}  // namespace
}  // namespace frontend_test
