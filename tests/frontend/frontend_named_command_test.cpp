// A picture in a folder whose path fills the typed field is shown and printed
// with every switch: the engine holds 63 characters of a name and 127 of a
// print command string.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frontend/named_command.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/table.h"
#include "machine/machine.h"
#include "tests/frontend/frontend_harness_test.h"
#include "tests/support/reader_support.h"

namespace frontend_test {
namespace {

namespace tk = frontend::toolkit;

// Each character becomes a key of its own with a blank before it, so "C:\" gives " C : \" and an
// empty text gives an empty script. A blank in the text would be lost among the separators.
std::string typed(const std::string& text) {
    std::string script;
    for (char c : text) script += " " + std::string(1, c);
    return script;
}

TEST(NamedCommand, OnlyANameOrAStringTooLongLeavesItsFolderOut) {
    const std::string switches = " /BR-100 /OD0 /SB /V /WL0.65 /WT0.65 /WR7.99 /WB5.99";
    // 3 + 47 + 1 characters. With the 12 of ABCDEFGH.GIF the name is exactly 63 and stays whole;
    // one letter more makes 64 and the folder goes. In the print case the name has only 56, so it
    // is the whole string, 2 + 56 + 52 + 20 + 2 = 132, that passes the limit.
    const std::string folder51 = "C:\\" + std::string(47, 'A') + "\\";  // 51 characters
    const struct {
        const char* what;
        std::string command;
        // Only this folder may be left out, and it ends in a backslash. The last case has a name
        // of 73 characters in another folder, so its command stays as it is.
        std::string folder;
        std::size_t longest;
        std::string sent;
    } cases[] = {
        {"short", "/NC:\\PICS\\A.GIF" + switches, "C:\\PICS\\", frontend::longest_print_command,
         "/NC:\\PICS\\A.GIF" + switches},
        {"a name of 63", "/N" + folder51 + "ABCDEFGH.GIF /PF", folder51, frontend::longest_view_command,
         "/N" + folder51 + "ABCDEFGH.GIF /PF"},
        {"a name of 64", "/N" + folder51 + "ABCDEFGHI.GIF /PF", folder51, frontend::longest_view_command,
         "/NABCDEFGHI.GIF /PF"},
        {"a print string of 128", "/N" + folder51 + "A.GIF" + switches + std::string(20, ' ') + "/X", folder51,
         frontend::longest_print_command, "/NA.GIF" + switches + std::string(20, ' ') + "/X"},
        {"another folder", "/NC:\\OTHER\\" + std::string(60, 'B') + ".GIF", "C:\\PICS\\",
         frontend::longest_view_command, "/NC:\\OTHER\\" + std::string(60, 'B') + ".GIF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const frontend::NamedCommand got = frontend::command_within_limits(c.command, c.folder, c.longest);
        EXPECT_EQ(got.text, c.sent);
        // The flag must be set exactly when the text was shortened, since a bare name is found
        // only with its folder as the current directory.
        EXPECT_EQ(got.from_folder, got.text != c.command);
    }
}

// The folder as the front end keeps it becomes the current directory for the
// call, and the one before comes back.
TEST(NamedCommand, TheFolderIsTheCurrentDirectoryOnlyForTheCall) {
    FrontEnd app;
    app.add_files("PICS/SUB", {"A.GIF"});
    machine::dos::DriveMap& drives = machine::pc().dos.drives();
    drives.set_current_directory('C', "\\PICS");
    for (const auto& [folder, inside] : std::vector<std::pair<std::string, std::string>>{
             {"C:\\PICS\\SUB\\", "\\PICS\\SUB"}, {"\\PICS\\SUB\\", "\\PICS\\SUB"}, {"SUB\\", "\\PICS\\SUB"},
             {"C:SUB\\", "\\PICS\\SUB"}, {"C:\\", "\\"}}) {
        SCOPED_TRACE(folder);
        {
            // The inner block ends this object's life, and its destructor puts \PICS back before
            // the check that follows.
            frontend::CurrentFolder here(drives, folder);
            EXPECT_EQ(drives.current_drive(), 'C');
            EXPECT_EQ(drives.current_directory('C'), inside);
        }
        EXPECT_EQ(drives.current_directory('C'), "\\PICS");
    }
}

// F8 and F10 in a folder 63 characters deep, with the brightness at -100:
// named from there, the picture is found and its page prints as the same
// picture does from C:\.
TEST(NamedCommand, APictureDeepInFoldersIsShownAndPrintedAsFromTheRoot) {
    const std::string deep = "FOLDER01\\FOLDER02\\FOLDER03\\FOLDER04\\FOLDER05\\FOLDER06\\ABCDE";
    std::vector<std::string> pages;
    std::map<std::string, std::vector<std::string>> sent;
    // The root goes first: its page and commands land at index 0, the reference for the deep
    // folder at index 1.
    for (const std::string& where : {std::string(), deep}) {
        SCOPED_TRACE(where);
        testing_support::ScratchDir out;
        FrontEnd app({{"PIXMATE_PRN", out.str() + "/page.prn"}});
        std::string host_folder = where;
        for (char& c : host_folder)
            if (c == '\\') c = '/';
        const std::string source = app.dir().write("ramp.pgm", "P5\n16 16\n255\n" + std::string(256, '\x40')).string();
        std::filesystem::create_directories(app.dir().path() / host_folder);
        ASSERT_TRUE(testing_support::imagemagick({source, (app.dir().path() / host_folder / "PICTURE1.GIF").string()}));
        ASSERT_TRUE(frontend::create_system_table());
        // Stored before the front end runs; the value carries its own leading blank, as the
        // switches expected below show.
        tk::table().replace("BR2", " /BR-100");
        tk::close_table();
        frontend::EngineCalls engine;
        std::vector<std::string> answers;
        auto recorded = [&](const char* entry, frontend::EngineEntry real) {
            // `entry` and `real` are copied because they are parameters gone once `recorded`
            // returns; `sent` and `answers` outlive the run and are held by reference.
            return [&, entry, real](std::string_view command) {
                sent[entry].emplace_back(command);
                auto answer = real(command);
                // The logo's answer is not kept. No answer at all is noted as "--", which fails
                // the "00" check below.
                if (command.find("PIXMATE.GIF") == std::string_view::npos)
                    answers.push_back(std::string(entry) + " " + answer.value_or("--").substr(0, 2));
                return answer;
            };
        };
        // The argument is read before the assignment, so the wrapper calls the real entry and not
        // itself.
        engine.QV_ANY = recorded("QV_ANY", engine.QV_ANY);
        engine.QV_PRANY = recorded("QV_PRANY", engine.QV_PRANY);
        // A blank answer is the root of C:.
        const std::string path = where.empty() ? "" : "C:\\" + where;
        ASSERT_LE(path.size(), 64u);
        app.run(typed(path) + " ENTER ENTER F8 ENTER F10 ESC", engine);
        EXPECT_EQ(app.field("DATABASE", "MARKED", 1), " ") << "the print did not succeed";
        for (const std::string& answer : answers) EXPECT_EQ(answer.substr(answer.size() - 2), "00") << answer;
        pages.push_back(out.read("page.prn"));
        EXPECT_EQ(machine::pc().dos.drives().current_directory('C'), "\\");
    }
    const std::string switches = " /BR-100 /OD0 /SS /V /WL0.65 /WT0.65 /WR0.85 /WB0.85";
    ASSERT_EQ(sent["QV_PRANY"].size(), 2u);
    EXPECT_EQ(sent["QV_PRANY"][0], "/NC:\\PICTURE1.GIF" + switches);
    EXPECT_EQ(sent["QV_PRANY"][1], "/NPICTURE1.GIF" + switches);
    // Two empty pages would compare equal, so the first must hold something.
    ASSERT_FALSE(pages[0].empty());
    EXPECT_TRUE(pages[1] == pages[0]) << "the pages differ";
    // The logo, the print's view and the show's, from each folder.
    EXPECT_EQ(sent["QV_ANY"], (std::vector<std::string>{
                                  "/NPIXMATE.GIF /PF /SB", "/NC:\\PICTURE1.GIF /PF /WR16 /WB16 /SS /M41",
                                  "/NC:\\PICTURE1.GIF /PF /WR16 /WB16 /SS", "/NPIXMATE.GIF /PF /SB",
                                  "/NPICTURE1.GIF /PF /WR16 /WB16 /SS /M41", "/NPICTURE1.GIF /PF /WR16 /WB16 /SS"}));
}

}  // namespace
}  // namespace frontend_test
