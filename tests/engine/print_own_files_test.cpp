// A print's output never lands on the program's own files nor on the picture
// being printed, however the name is spelt: the job answers 60 and the file
// keeps every byte. Other outputs print as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/jobs/entries.h"
#include "machine/dos/names.h"
#include "machine/dos/own_files.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
namespace own_files = machine::dos::own_files;
using testing_support::imagemagick;
using testing_support::ScratchDir;
using testing_support::TestMachine;

class PrintOwnFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::string_view name : own_files::all) write(std::string(name), "own " + std::string(name));
        make_picture("A.GIF");
        make_container("PAGES.DCX");
        write("DRAW.EPS", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n");
        write("OTHER.PRN", "an earlier print");
        fs::create_directory(folder.path() / "SUB");
        // Links inside the drive, one of them with a long name DOS knows by its alias.
        fs::create_symlink("SYSTEM.DBF", folder.path() / "table.lnk");
        fs::create_symlink("../A.GIF", folder.path() / "SUB" / "the picture.gif");
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.is_regular_file()) before[entry.path().filename().string()] = folder.read(entry.path().filename());
    }

    void write(const std::string& name, const std::string& bytes) { folder.write(name, bytes); }
    fs::path grey_picture() const {
        return folder.write("grey.ppm", std::string("P6\n4 4\n255\n") + std::string(48, '\x80'));
    }
    void make_picture(const std::string& name) {
        ASSERT_TRUE(imagemagick({grey_picture().string(), (folder.path() / name).string()}));
        fs::remove(folder.path() / "grey.ppm");
    }
    // One PCX page (by netpbm) behind a page table whose one entry points just past it.
    void make_container(const std::string& name) {
        const testing_support::RunResult page = testing_support::run_program({"/usr/bin/ppmtopcx", grey_picture().string()});
        ASSERT_EQ(page.status, 0);
        fs::remove(folder.path() / "grey.ppm");
        write(name, std::string("\xB1\x68\xDE\x3A\x0C\0\0\0\0\0\0\0", 12) + page.out);
    }

    // Every file but `changed` holds the bytes it held before the job.
    void expect_unchanged_but(const std::string& changed = "") {
        for (const auto& [name, bytes] : before)
            if (name != changed) {
                EXPECT_TRUE(folder.read(name) == bytes) << name << " was changed";
            }
    }

    ScratchDir folder;
    // D: is the same folder as C:.
    TestMachine pc{{"PIXMATE_DRIVES", "C=" + folder.str() + ";D=" + folder.str()}};
    std::map<std::string, std::string> before;
};

TEST_F(PrintOwnFiles, OwnFilesAndTheSourceAreRefusedHoweverSpelt) {
    const std::string link_alias = "SUB\\" + machine::dos::dos_names_for({"the picture.gif"}).front();
    struct Case {
        const char* picture;
        const char* output;
    } cases[] = {
        {"A.GIF", "SYSTEM.DBF"},
        {"A.GIF", "system.dbf"},
        {"A.GIF", "C:\\SYSTEM.DBF"},
        {"A.GIF", "D:\\System.Dbf"},
        {"A.GIF", "C:\\SUB\\..\\SYSTEM.DBF"},
        {"A.GIF", "TABLE.LNK"},
        {"A.GIF", "DATABASE.DBF"},
        {"A.GIF", "marked.ntx"},
        {"A.GIF", "C:\\DEL.NTX"},
        {"A.GIF", "RGH.TXT"},
        {"A.GIF", "PIXMATE.GIF"},
        {"A.GIF", "A.GIF"},
        {"A.GIF", "c:\\a.gif"},
        {"A.GIF", link_alias.c_str()},
        {"A", "A.GIF"},
        {link_alias.c_str(), "D:\\A.GIF"},
        {"PAGES.DCX", "pages.dcx"},
        {"DRAW.EPS", "DRAW.EPS"},
        {"DRAW", "C:\\draw.eps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " to " + c.output);
        for (const char* driver : {"/OD0", "/OD1", "/OD3"})
            EXPECT_EQ(QV_PRANY(std::string("/N") + c.picture + " " + driver + " /PR" + c.output), "60") << driver;
        expect_unchanged_but();
    }
}

TEST_F(PrintOwnFiles, PostScriptTextRefusesOwnFiles) {
    for (const char* output : {"SYSTEM.DBF", "d:\\rgh.txt", "TABLE.LNK"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(QV_PSTEXT(std::string("/PR") + output + " /Stext"), "60");
        expect_unchanged_but();
    }
}

TEST_F(PrintOwnFiles, OtherOutputsStillPrint) {
    struct Case {
        const char* command;
        const char* written;  // the file that receives the job
    } cases[] = {
        {"/NA.GIF /OD0 /PRNEW.PRN", "NEW.PRN"},
        {"/NA.GIF /OD0 /PROTHER.PRN", "OTHER.PRN"},
        {"/NPAGES.DCX /OD1 /PRC:\\SUB\\PAGE.PS", "SUB/PAGE.PS"},
        {"/NA.GIF /OD0 /PRNUL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(QV_PRANY(c.command), "00");
        if (*c.written) {
            const std::string printed = testing_support::read_file(folder.path() / c.written);
            EXPECT_FALSE(printed.empty());
            EXPECT_EQ(printed.find("an earlier print"), std::string::npos);
        }
        expect_unchanged_but(c.written);
        before.erase(c.written);
    }
    EXPECT_EQ(QV_PRANY("/NA.GIF /OD0 /PRLPT1"), "00");
    pc->dos.end_print_stream();
    EXPECT_FALSE(pc.dir().read("LPT1.OUT").empty());
    EXPECT_EQ(QV_PSTEXT("/PRTEXT.PS /Stext"), "00");
    EXPECT_FALSE(folder.read("TEXT.PS").empty());
}

}  // namespace
}  // namespace engine
