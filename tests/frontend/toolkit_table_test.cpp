/*
 * Checks the dBASE-style table from creation to packing, together with its index order, its text
 * import and the way it is saved. One table is open at a time and is reached through table():
 * create_table or open_table makes it current, go_to and skip choose a row, and text and replace
 * work on that row. Records count from 1, and going past the last one leaves the table at its end.
 * Many tests close and reopen the table, so that they see what reached the file and not only what
 * was in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/toolkit/index_file.h"
#include "frontend/toolkit/memory_files.h"
#include "frontend/toolkit/table.h"
#include "tests/support/test_support.h"

namespace frontend::toolkit {
namespace {

// Each entry gives name, type, width and number of decimals. The widths matter to the tests, since
// text() returns values padded to them.
const std::vector<FieldDefinition> file_fields{
    {"FILES", FieldType::character, 8, 0},
    {"EXT", FieldType::character, 3, 0},
    {"MARKED", FieldType::character, 1, 0},
    {"DEL", FieldType::character, 1, 0},
};

// Each cut is a field, its first column counted from 1, and its length. DEL takes column 14, where
// a directory line for a folder has the < of <DIR>.
const std::vector<ColumnCut> listing_cuts{
    {"FILES", 1, 8}, {"EXT", 10, 3}, {"MARKED", 13, 1}, {"DEL", 14, 1}};

class TableTest : public ::testing::Test {
protected:
    // Hiding deleted rows is a setting outside the table, so closing the table does not reset it.
    void SetUp() override { hide_deleted_rows(false); }
    void TearDown() override {
        close_table();
        hide_deleted_rows(false);
    }

    // A DATABASE table holding one row per name, in this order.
    void make_rows(const std::vector<std::string>& names) {
        ASSERT_TRUE(create_table("DATABASE", file_fields));
        for (const std::string& name : names) {
            // The new row becomes the current one, and the two replacements below go into it.
            table().append_blank();
            table().replace("FILES", name);
            table().replace("MARKED", " ");
        }
    }

    std::vector<std::string> visible_names() {
        std::vector<std::string> names;
        // Walks by skip and not by record number, so it follows the order in force and leaves out
        // hidden rows. It moves the current row, which is at the end afterwards.
        for (table().go_top(); !table().at_end(); table().skip()) names.push_back(table().text("FILES"));
        return names;
    }

    testing_support::TestMachine pc;
};

// Another dBASE reader's view of a table file: "deleted|field|field..." per
// record, in file order. Empty when the reader is not installed.
std::string read_with_dbfread(const std::filesystem::path& file) {
    // With raw=True the values arrive as undecoded bytes with their padding, so the script decodes
    // them itself and the field widths stay visible in the output. Live records are printed before
    // deleted ones.
    const char* script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], raw=True, load=True, encoding='cp437')\n"
        "rows = [(0, r) for r in t.records] + [(1, r) for r in t.deleted]\n"
        "for flag, r in rows: print(str(flag) + '|' + '|'.join(v.decode('cp437') for v in r.values()))\n";
    auto result = testing_support::run_program({"/usr/bin/python3", "-c", script, file.string()});
    // A failed run looks the same as an empty table, which is why the caller asks
    // dbfread_installed first.
    return result.status == 0 ? result.out : std::string();
}

bool dbfread_installed() {
    return testing_support::run_program({"/usr/bin/python3", "-c", "import dbfread"}).status == 0;
}

TEST_F(TableTest, RowsWrittenHereAreReadBackAfterReopening) {
    make_rows({"ALPHA", "BETA"});
    table().go_to(2);
    table().replace("EXT", "GIFX");  // cut to the width
    close_table();

    ASSERT_TRUE(open_table("database"));  // any case, as DOS
    EXPECT_EQ(table().record_count(), 2);
    table().go_to(2);
    EXPECT_EQ(table().text("FILES"), "BETA    ");
    EXPECT_EQ(table().text("ext"), "GIF");
    // An unknown field reads as empty text instead of failing.
    EXPECT_EQ(table().text("NOFIELD"), "");
    EXPECT_TRUE(std::filesystem::exists(pc.dir().path() / "DATABASE.DBF"));
}

TEST_F(TableTest, HeaderCountingMoreRecordsThanTheFileHoldsIsRefused) {
    make_rows({"ALPHA", "BETA"});
    close_table();
    const auto file = pc.dir().path() / "DATABASE.DBF";
    {
        // Opening for both reading and writing keeps the contents; output alone would cut the file
        // to nothing and the test would no longer be about the count.
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(4);  // the record count, little-endian
        // Read as little-endian this is 0x3FFFFFFF, over a billion records in a file that holds
        // two. The inner block closes the stream, so the bytes are written before the table is
        // opened.
        const char huge[4] = {'\xff', '\xff', '\xff', '\x3f'};
        out.write(huge, 4);
    }
    EXPECT_FALSE(open_table("DATABASE"));
    EXPECT_FALSE(table().is_open());
}

TEST_F(TableTest, NumbersAreStoredRightAligned) {
    std::vector<FieldDefinition> fields{{"TESTIME1", FieldType::numeric, 7, 0}, {"RATIO", FieldType::numeric, 6, 2}};
    ASSERT_TRUE(create_table("SYSTEM", fields));
    table().append_blank();
    table().replace("TESTIME1", 1089000.0);
    table().replace("RATIO", 3.14159);
    EXPECT_EQ(table().text("TESTIME1"), "1089000");
    EXPECT_EQ(table().text("RATIO"), "  3.14");
    EXPECT_EQ(table().number("TESTIME1"), 1089000.0);
    // With two decimals the number needs nine characters, 123456.00, and the field has six.
    table().replace("RATIO", 123456.0);  // does not fit: stars, as dBASE shows it
    EXPECT_EQ(table().text("RATIO"), "******");
}

TEST_F(TableTest, MissingTableIsNotOpened) {
    EXPECT_FALSE(open_table("SYSTEM"));
    EXPECT_FALSE(table().is_open());
    table().replace("FILES", "X");  // does nothing, no crash
    // With no table open, table() can still be called: it reports its end and returns empty text.
    EXPECT_TRUE(table().at_end());
    EXPECT_EQ(table().text("FILES"), "");
}

TEST_F(TableTest, AppendFromTextCutsColumnsAndLoadsEveryLine) {
    // The lines mix CR LF with a bare LF, and nothing after the 0x1A byte may be loaded. That byte
    // stands in a literal of its own because the A of AFTER is a hex digit and would be read as
    // part of the escape.
    pc.dir().write("RGH.TXT",
                   "\r\n"
                   "PHOTO    GIF      1234  12-16-26       \r\n"
                   "NOEXT            99  01-02-03       \r\n"
                   "SUBDIR       <DIR>     12-16-26       \n"
                   "SHORT\r\n"
                   "\x1a"
                   "AFTER END OF FILE\r\n");
    make_rows({});
    EXPECT_EQ(table().append_from_text("RGH.TXT", listing_cuts), 5);
    struct Row {
        std::string files, ext, marked, del;
    };
    // The empty first line still makes a row. SHORT ends before the other columns begin, so they
    // come out blank.
    std::vector<Row> expected{{"        ", "   ", " ", " "},
                              {"PHOTO   ", "GIF", " ", " "},
                              {"NOEXT   ", "   ", " ", " "},
                              {"SUBDIR  ", "   ", " ", "<"},
                              {"SHORT   ", "   ", " ", " "}};
    ASSERT_EQ(table().record_count(), 5);
    for (int record = 1; record <= 5; ++record) {
        SCOPED_TRACE(record);
        table().go_to(record);
        const Row& row = expected[record - 1];
        EXPECT_EQ(table().text("FILES"), row.files);
        EXPECT_EQ(table().text("EXT"), row.ext);
        EXPECT_EQ(table().text("MARKED"), row.marked);
        EXPECT_EQ(table().text("DEL"), row.del);
    }
    // A text file that is not there adds no rows.
    EXPECT_EQ(table().append_from_text("MISSING.TXT", listing_cuts), 0);
}

TEST_F(TableTest, HiddenDeletedRowsAreLeftOutOfEveryWalk) {
    make_rows({"A", "B", "C", "D"});
    table().go_to(2);
    table().mark_deleted();
    EXPECT_TRUE(table().is_deleted());
    // A deletion mark alone hides nothing; the row drops out of the walk only once hiding is
    // switched on.
    EXPECT_EQ(visible_names(), (std::vector<std::string>{"A       ", "B       ", "C       ", "D       "}));

    hide_deleted_rows(true);
    EXPECT_EQ(visible_names(), (std::vector<std::string>{"A       ", "C       ", "D       "}));
    // Row 2 is hidden at this point, so it is passed over and keeps its blank, as the read by
    // number shows next.
    table().replace_all("MARKED", "*");
    table().go_to(2);  // a row by number is reached even when hidden
    EXPECT_EQ(table().text("MARKED"), " ");
    table().go_to(1);
    // Stepping back from the first row sets the start flag but stays on row 1.
    table().skip(-1);
    EXPECT_TRUE(table().at_start());
    EXPECT_EQ(table().record_number(), 1);
    // Hidden rows are not counted as steps: from 1, two steps pass over 2 and land on 3 and then
    // 4.
    table().skip(2);
    EXPECT_EQ(table().record_number(), 4);
    table().skip(1);
    EXPECT_TRUE(table().at_end());
    // Past the last row the record number is one more than the count, 4 + 1.
    EXPECT_EQ(table().record_number(), 5);
}

TEST_F(TableTest, ReplaceAllKeepsTheCurrentRow) {
    make_rows({"A", "B", "C"});
    table().go_to(2);
    table().replace_all("MARKED", "*");
    // The replacement walks over all the rows, so it has to come back to the row it started from.
    EXPECT_EQ(table().record_number(), 2);
    for (int record = 1; record <= 3; ++record) {
        table().go_to(record);
        EXPECT_EQ(table().text("MARKED"), "*") << record;
    }
}

TEST_F(TableTest, PackRemovesDeletedRowsAndRenumbers) {
    make_rows({"A", "B", "C", "D"});
    for (int record : {1, 3}) {
        table().go_to(record);
        table().mark_deleted();
    }
    table().pack();
    EXPECT_EQ(table().record_count(), 2);
    // The rows close up in their old sequence: B moves from record 2 to 1 and D from 4 to 2.
    EXPECT_EQ(visible_names(), (std::vector<std::string>{"B       ", "D       "}));
    table().go_to(1);
    EXPECT_FALSE(table().is_deleted());
    close_table();
    ASSERT_TRUE(open_table("DATABASE"));
    EXPECT_EQ(table().record_count(), 2);
    // Nothing but the table is left in the folder.
    int files = 0;
    // A working file left behind by the packing would make this count more than one.
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(pc.dir().path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(TableTest, ZapRemovesEveryRowAndKeepsTheFields) {
    make_rows({"A", "B"});
    table().zap();
    EXPECT_EQ(table().record_count(), 0);
    EXPECT_TRUE(table().at_end());
    EXPECT_EQ(table().fields().size(), file_fields.size());
    table().append_blank();
    EXPECT_EQ(table().record_count(), 1);
}

// The walk over marked rows: order by MARKED, find the first "*", unmark
// each row as it comes and skip on; every marked row is reached once.
TEST_F(TableTest, OrderedWalkUnmarkingRowsReachesEveryMarkedRow) {
    make_rows({"A", "B", "C", "D", "E"});
    for (int record : {2, 4, 5}) {
        table().go_to(record);
        table().replace("MARKED", "*");
    }
    // A blank sorts before the star and equal keys stay in record order, which gives 1, 3, 2, 4,
    // 5; find then lands on record 2.
    ASSERT_TRUE(table().order_by("MARKED", "MARKED.NTX"));
    ASSERT_TRUE(table().find("*"));
    std::vector<int> visited;
    while (!table().at_end() && table().text("MARKED") == "*") {
        visited.push_back(table().record_number());
        // This changes the very field the rows are ordered by. If the row moved to its new place
        // at once, record 2 would stand before the unmarked 3, the next skip would reach 3, and
        // the loop would end with 4 and 5 unvisited.
        table().replace("MARKED", " ");
        table().skip();
    }
    EXPECT_EQ(visited, (std::vector<int>{2, 4, 5}));

    std::optional<IndexFile> index = read_index_file("MARKED.NTX");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->field, "MARKED");
    EXPECT_EQ(index->key_width, 1);
    std::vector<uint32_t> records;
    for (const IndexEntry& entry : index->entries) records.push_back(entry.record);
    // The index file still has the order made by order_by, although every key has been changed
    // since.
    EXPECT_EQ(records, (std::vector<uint32_t>{1, 3, 2, 4, 5}));

    EXPECT_FALSE(table().find("*"));  // all unmarked now
    EXPECT_TRUE(table().at_end());
    table().plain_order();
    EXPECT_FALSE(table().has_order());
    EXPECT_EQ(visible_names().size(), 5u);
}

TEST_F(TableTest, AnotherReaderSeesTheRowsAndDeletionMarks) {
    if (!dbfread_installed()) GTEST_SKIP() << "python3-dbfread is not installed";
    // The bytes 0x82 and 0x90 are é and É in code page 437, and they must reach the other reader
    // unconverted.
    make_rows({"PHOTO", "\x82T\x90"});  // code page 437 letters
    table().go_to(1);
    table().replace("EXT", "GIF");
    table().replace("MARKED", "*");
    table().go_to(2);
    table().mark_deleted();
    // The path is asked for while the table is still open; the file is read after closing.
    std::string path = table().host_path();
    close_table();
    EXPECT_EQ(read_with_dbfread(path),
              "0|PHOTO   |GIF|*| \n"
              "1|\u00e9T\u00c9     |   | | \n");
}

// Each change replaces the file with a whole new one, which keeps the
// permissions the user gave the table.
TEST_F(TableTest, SavedTableKeepsItsPermissions) {
    make_rows({"A"});
    const std::filesystem::path file = table().host_path();
    close_table();
    // The permissions are narrowed while the table is closed, so the replacement below is the
    // write that has to preserve them.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(open_table("DATABASE"));
    table().go_to(1);
    table().replace("MARKED", "*");
    close_table();
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(open_table("DATABASE"));
    table().go_to(1);
    // Shows that the change really reached the file; permissions on an untouched file would prove
    // nothing.
    EXPECT_EQ(table().text("MARKED"), "*");
}

// A table on a disk that takes no writes is read as it is; what would
// change it goes to a copy held in memory, and the disk's file stays.
TEST_F(TableTest, TableThatTakesNoWritesIsReadAndChangedOnlyInMemory) {
    make_rows({"ONE", "TWO", "THREE"});
    const std::string path = table().host_path();
    close_table();
    const std::string before = testing_support::read_file(path);
    // Refuses by path, so only this table's file is affected.
    refuse_host_writes([&](const std::string& host_path) { return host_path == path; });
    // The cleanup sits in a destructor so that it also runs when an ASSERT leaves the test early.
    // It is declared after path, which the refusing function refers to, and so runs while path
    // still exists.
    struct Undo {
        ~Undo() {
            refuse_host_writes({});
            memory_files::clear();
        }
    } undo;

    ASSERT_TRUE(open_table("DATABASE"));
    EXPECT_FALSE(table().saves_changes());
    EXPECT_EQ(visible_names(), (std::vector<std::string>{"ONE     ", "TWO     ", "THREE   "}));
    table().go_to(2);
    table().replace("MARKED", "*");  // refused: the row stays as it is
    EXPECT_EQ(table().text("MARKED"), " ");
    // Replacing a single row was refused, but emptying the table starts the copy in memory, and
    // from here on rows can be added and changed there.
    table().zap();
    table().append_blank();
    table().replace("FILES", "NEW");
    EXPECT_EQ(visible_names(), (std::vector<std::string>{"NEW     "}));
    ASSERT_TRUE(open_table("DATABASE"));  // the copy in memory is the table now
    EXPECT_FALSE(table().saves_changes());
    EXPECT_EQ(visible_names(), (std::vector<std::string>{"NEW     "}));
    close_table();
    EXPECT_EQ(testing_support::read_file(path), before);
}

}  // namespace
}  // namespace frontend::toolkit
