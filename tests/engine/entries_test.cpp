/*
 * Calls the engine's entries with short, malformed and overlong arguments and checks the two-digit
 * codes or texts they answer. Most tests call the C++ functions, where an absent answer is an
 * empty optional; the last one goes through the C functions, where it becomes an empty string.
 * Entries share engine state such as the block pool and the copies last sent to the printer, so
 * tests that change it put it back.
 */
#include "engine/jobs/entries.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/blocks.h"
#include "engine/jobs/qv_c_api.h"
#include "engine/print/laserjet.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::TestMachine;

struct EntryCase {
    EntryFunction entry;
    const char* entry_name;
    std::string arg;
    // No value means the entry gives no answer at all, which differs from an empty text.
    std::optional<std::string> expected;
};

std::string padded(std::string text, std::size_t length) {
    text.resize(length, ' ');
    return text;
}

TEST(Entries, AnswersAndReleasesEverything) {
    TestMachine pc;
    // The longest accepted argument and one character more: 255 gets as far as the missing file
    // and answers 13, while 256 is refused.
    const std::string n255 = padded("/Nmissing.gif", 255);
    const std::string n256 = padded("/Nmissing.gif", 256);
    const EntryCase cases[] = {
        {QV_ANY, "ANY", "", "13"},
        {QV_ANY, "ANY", n255, "13"},
        {QV_ANY, "ANY", n256, "71"},
        {QV_ANY, "ANY", " /V /O /WT0.65  /WL0.65", "71"},
        {QV_ANY, "ANY", "/Nx.gif /POS0:0", "61"},
        {QV_ANY, "ANY", "/Nx.gif /POS1024 /V", "71"},
        {QV_PCX, "PCX", n256, "71"},
        {QV_DCX, "DCX", "/Nx.dcx", "13"},
        {QV_CLEAR, "CLEAR", "/POS0:0", "61"},
        {QV_ANYID, "ANYID", "/Nmissing.gif", "13"},
        {QV_ANYID, "ANYID", n255, "13"},
        {QV_ANYID, "ANYID", n256, std::nullopt},
        {QV_ANYID, "ANYID", "/Nx.gif /POS0:0", "61"},
        {QV_PCXID, "PCXID", n256, std::nullopt},
        {QV_DCXID, "DCXID", "/Nmissing.dcx", "13"},
        {QV_TEXT, "TEXT", "", "00"},
        {QV_MEMFREE, "MEMFREE", "?00001", "00"},
        {QV_MEMFREE, "MEMFREE", n256, std::nullopt},
        {QV_MEMINFO, "MEMINFO", "", "00032768-008192"},  // the default memory sizes, all free
        {QV_MEMINFO, "MEMINFO", n256, std::nullopt},
        {QV_MOUSE, "MOUSE", n256, "71"},
        {QV_PRFLUSH, "PRFLUSH", "", "00"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(std::string(c.entry_name) + " \"" + c.arg + "\"");
        // Taken anew for each case, so a block left behind is blamed on the call that left it,
        // including calls that end in an error.
        BlockPoolStats before = block_pool_stats();
        EXPECT_EQ(c.entry(c.arg), c.expected);
        EXPECT_EQ(block_pool_stats().blocks_in_use, before.blocks_in_use);
    }
}

TEST(Entries, OutOfMemoryIsEighty) {
    TestMachine pc;
    // Leaves one byte free above what is in use now, so the entries cannot get their memory. The
    // limit goes back to 0 at the end.
    block_pool_set_limit(block_pool_stats().bytes_in_use + 1);
    EXPECT_EQ(QV_ANY("/Nx.gif"), "80");
    EXPECT_EQ(QV_ANYID("/Nx.gif"), "80");
    EXPECT_EQ(QV_MOUSE("/ON"), "80");
    block_pool_set_limit(0);
}

TEST(Entries, PageEjectWritesToTheCurrentOutput) {
    struct Case {
        const char* arg;
        const char* answer;
        int16_t copies_before;
        std::string printed;
    };
    const Case cases[] = {
        {"", "00", 1, "\f"},
        {"/OD0 /NX.GIF", "00", 1, "\f"},
        {"/od2", "00", 1, "showpage\r\n"},
        {" /OD1", "00", 2, "showpage\r\n"},
        {"/OD3", "00", 2, std::string("\f\x1B&l1X")},
        {"/O", "71", 1, ""},
        {"/OX", "71", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        TestMachine pc;
        // Set after the machine is built, because a new machine starts with fresh engine state. A
        // count of 2 makes the eject add the sequence that returns the printer to one copy, but
        // not in the PostScript case.
        laserjet_copies_sent() = c.copies_before;
        EXPECT_EQ(QV_PREJECT(c.arg), c.answer);
        // The stream must be ended before its output file is read.
        pc->dos.end_print_stream();
        EXPECT_EQ(pc.dir().read("PRN.OUT"), c.printed);
    }
    laserjet_copies_sent() = 1;
}

TEST(Entries, FoundByNameInAnyCase) {
    EXPECT_EQ(find_entry("any")->call, &QV_ANY);
    EXPECT_EQ(find_entry("Qv_AnyId")->call, &QV_ANYID);
    EXPECT_EQ(find_entry("QV_PRANY")->call, &QV_PRANY);
    EXPECT_EQ(find_entry("nosuchentry"), nullptr);
    EXPECT_EQ(find_entry("QV_"), nullptr);
}

// An empty view may have no data (the C entries' NULL); it reads as "".
TEST(Entries, ArgumentWithoutDataIsTheEmptyString) {
    for (const Entry& entry : entry_table()) {
        SCOPED_TRACE(entry.name);
        TestMachine pc;
        EntryResult empty = entry.call("");
        EXPECT_EQ(entry.call(std::string_view()), empty);
    }
}

TEST(Entries, CLinkageKeepsTheResultUntilTheNextCall) {
    TestMachine pc;
    const char* first = ::QV_ANY("");
    // Checked before the next call, which may overwrite the text behind the pointer.
    EXPECT_STREQ(first, "13");
    EXPECT_STREQ(::QV_ANYID(padded("", 300).c_str()), "");
    EXPECT_STREQ(::QV_TEXT(nullptr), "00");
}

}  // namespace
}  // namespace engine
