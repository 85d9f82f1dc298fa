/*
 * Checks the DOS view of a folder: which names a pattern picks, how one file becomes a fixed-width
 * line, and how write_listing puts such lines into a text file. The fixture fills drive C of a
 * TestMachine with files of known sizes and dates, so whole listings can be compared byte for
 * byte. One test loads a listing into the table by column positions, which ties the line layout to
 * the cuts used there.
 */
#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "frontend/toolkit/files.h"
#include "frontend/toolkit/listing.h"
#include "frontend/toolkit/table.h"
#include "tests/support/test_support.h"

namespace frontend::toolkit {
namespace {

// Noon UTC, so that the date is the same in every time zone a test runs in.
constexpr std::time_t december_16_2026 = 1797422400;
// Month, day and year are all below ten, so the expected 01-02-03 also shows the zero padding.
constexpr std::time_t january_2_2003 = 1041508800;

struct PatternCase {
    const char* name;
    const char* pattern;
    bool matches;
};

TEST(ToolkitListing, WildcardsMatchAsDosMatchesThem) {
    // A name without a dot has an empty extension, so * alone takes NOEXT but not PHOTO.GIF. A ?
    // at the end of the name part may stand for no character: PHOTO?.GIF takes both PHOTOS.GIF and
    // PHOTO.GIF. Case is ignored.
    const PatternCase cases[] = {
        {"PHOTO.GIF", "*.*", true},       {"NOEXT", "*.*", true},          {"PHOTO.GIF", "*.GIF", true},
        {"PHOTO.GIF", "*.gi?", true},     {"PHOTO.GIF", "P?OTO.*", true},  {"PHOTO.GIF", "*", false},
        {"NOEXT", "*", true},             {"PHOTO.GIF", "PHOTO", false},   {"PHOTOS.GIF", "PHOTO?.GIF", true},
        {"PHOTO.GIF", "PHOTO?.GIF", true}, {"PHOTO.GIF", "*.BMP", false},  {"LONGNA~1.GIF", "L*.G*", true},
        {"A.B", "", false},
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(matches_pattern(c.name, c.pattern), c.matches) << c.name << " against " << c.pattern;
    }
}

TEST(ToolkitListing, LineLayoutKeepsItsColumns) {
    // The name fills columns 1 to 8, the extension 10 to 12, the size ends in column 21, and the
    // date starts in column 24. Trailing blanks bring the line to 39 characters.
    EXPECT_EQ(listing_line("PHOTO.GIF", 1234, december_16_2026), "PHOTO    GIF     1234  12-16-26        ");
    EXPECT_EQ(listing_line("EIGHTCHR", 0, january_2_2003), "EIGHTCHR            0  01-02-03        ");
    // A size too long for its columns is held at the largest that fits.
    EXPECT_EQ(listing_line("BIG.TIF", 123456789012ULL, december_16_2026), "BIG      TIF 99999999  12-16-26        ");
}

class ListingFolder : public ::testing::Test {
protected:
    void SetUp() override {
        add("PICS/photo.gif", std::string(1234, 'x'));
        add("PICS/NOEXT", std::string(99, 'y'));
        add("PICS/holiday picture.jpeg", "z");
        add("PICS/.hidden", "h");
        add("PICS/sub/inner.gif", "i");
        std::filesystem::create_directories(pc.dir().path() / "EMPTY" / "ONLYDIR");
    }
    void TearDown() override { close_table(); }

    void add(const std::string& relative, const std::string& bytes) {
        std::filesystem::path path = pc.dir().write(relative, bytes);
        // Without a fixed time the listing would show the day the test ran.
        utimbuf times{december_16_2026, december_16_2026};
        ::utime(path.c_str(), &times);
    }

    testing_support::TestMachine pc;
};

TEST_F(ListingFolder, ListsOrdinaryFilesUnderTheirDosNames) {
    // The dot file and the folder sub are left out, which leaves three of the five entries in
    // PICS.
    EXPECT_EQ(write_listing("C:\\PICS\\*.*", "RGH.TXT"), 3);
    EXPECT_EQ(pc.dir().read("RGH.TXT"),
              "\r\nHOL~MN6L JPE        1  12-16-26        "
              "\r\nNOEXT              99  12-16-26        "
              "\r\nPHOTO    GIF     1234  12-16-26        "
              "\r\n\x1a");
}

TEST_F(ListingFolder, PatternsAndFolderSpellings) {
    struct Case {
        const char* pattern;
        int files;
    };
    // A missing folder, an unknown drive, a file used as a folder and a folder holding only
    // folders all count 0 instead of failing.
    const Case cases[] = {
        {"C:\\PICS\\*.GIF", 1}, {"C:\\pics\\\\*.*", 3}, {"c:\\PICS\\SUB\\*.*", 1}, {"PICS\\*.*", 3},
        {"C:\\NOWHERE\\*.*", 0}, {"C:\\EMPTY\\*.*", 0}, {"Z:\\*.*", 0}, {"C:\\PICS\\PHOTO.GIF\\*.*", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write_listing(c.pattern, "RGH.TXT"), c.files) << c.pattern;
    }
    EXPECT_EQ(pc.dir().read("RGH.TXT"), "\r\n\x1a");  // the last listing was empty
}

TEST_F(ListingFolder, LinksAreListedOnlyWhenTheyStayInTheDrive) {
    namespace fs = std::filesystem;
    fs::create_symlink("/etc/passwd", pc.dir().path() / "PICS/PASSWD");
    // Two levels up from PICS is already outside the folder that serves as drive C.
    fs::create_symlink("../../outside.gif", pc.dir().path() / "PICS/OUTSIDE.GIF");
    fs::create_symlink("photo.gif", pc.dir().path() / "PICS/SAME.GIF");
    fs::create_symlink("sub/inner.gif", pc.dir().path() / "PICS/INNER.GIF");
    // The three ordinary files plus SAME.GIF and INNER.GIF, each shown with the size of the file
    // it points to.
    EXPECT_EQ(write_listing("C:\\PICS\\*.*", "RGH.TXT"), 5);
    const std::string listing = pc.dir().read("RGH.TXT");
    EXPECT_NE(listing.find("\r\nSAME     GIF     1234"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\r\nINNER    GIF        1"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("PASSWD"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("OUTSIDE"), std::string::npos) << listing;
}

TEST_F(ListingFolder, ListingLoadsIntoTheFileTable) {
    ASSERT_EQ(write_listing("C:\\PICS\\*.*", "RGH.TXT"), 3);
    const FieldDefinition fields[] = {{"FILES", FieldType::character, 8, 0},
                                {"EXT", FieldType::character, 3, 0},
                                {"MARKED", FieldType::character, 1, 0},
                                {"DEL", FieldType::character, 1, 0}};
    // Columns count from 1. Column 13 is the blank before the size, and column 14 is filled only
    // by an eight-digit size, so MARKED and DEL load as blanks here.
    const ColumnCut cuts[] = {{"FILES", 1, 8}, {"EXT", 10, 3}, {"MARKED", 13, 1}, {"DEL", 14, 1}};
    ASSERT_TRUE(create_table("DATABASE", fields));
    // Each listing line begins with its line break, so record 1 is blank and the three files are
    // records 2 to 4.
    EXPECT_EQ(table().append_from_text("RGH.TXT", cuts), 4);  // the first line is empty
    table().go_to(2);
    EXPECT_EQ(table().text("FILES") + "." + table().text("EXT"), "HOL~MN6L.JPE");
    table().go_to(3);
    EXPECT_EQ(table().text("FILES") + "." + table().text("EXT"), "NOEXT   .   ");
    EXPECT_EQ(table().text("MARKED") + table().text("DEL"), "  ");
}

TEST_F(ListingFolder, DeletingAFileByItsAliasRemovesIt) {
    EXPECT_TRUE(file_exists("C:\\PICS\\HOL~MN6L.JPE"));
    delete_file("C:\\PICS\\HOL~MN6L.JPE");
    EXPECT_FALSE(std::filesystem::exists(pc.dir().path() / "PICS" / "holiday picture.jpeg"));
    delete_file("C:\\PICS\\HOL~MN6L.JPE");  // gone already: nothing reported
    delete_file("C:\\PICS\\SUB");           // a folder is not removed
    EXPECT_TRUE(std::filesystem::exists(pc.dir().path() / "PICS" / "sub"));
}

}  // namespace
}  // namespace frontend::toolkit
