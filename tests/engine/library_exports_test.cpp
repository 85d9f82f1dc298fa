// libqv.so as a C program's linker and loader see it: the entries of the
// entry table under the version node QV_1.0, nothing else, and a versioned
// SONAME.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "engine/jobs/entries.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::run_program;

constexpr const char* version_node = "QV_1.0";

std::set<std::string> table_names() {
    std::set<std::string> names;
    for (const engine::Entry& entry : engine::entry_table()) names.insert(entry.name);
    return names;
}

TEST(LibraryExports, ExactlyTheEntriesUnderTheVersionNode) {
    auto listing = run_program({PIXMATE_NM, "-D", "--defined-only", PIXMATE_LIBQV});
    ASSERT_EQ(listing.status, 0) << listing.err;

    std::set<std::string> exported;
    bool node_defined = false;
    std::istringstream lines(listing.out);
    std::string address, type, symbol;
    while (lines >> address >> type >> symbol) {
        // The version node itself is listed as an absolute symbol.
        if (type == "A" && symbol == version_node) {
            node_defined = true;
            continue;
        }
        std::size_t at = symbol.find("@@");
        EXPECT_NE(at, std::string::npos) << symbol << " has no default version";
        if (at == std::string::npos) continue;
        EXPECT_EQ(symbol.substr(at + 2), version_node) << symbol;
        EXPECT_EQ(type, "T") << symbol << " is not a function";
        exported.insert(symbol.substr(0, at));
    }
    EXPECT_TRUE(node_defined);
    EXPECT_EQ(exported, table_names());
}

TEST(LibraryExports, SonameCarriesTheMajorVersion) {
    auto dynamic = run_program({PIXMATE_OBJDUMP, "-p", PIXMATE_LIBQV});
    ASSERT_EQ(dynamic.status, 0) << dynamic.err;
    std::istringstream lines(dynamic.out);
    std::string word, soname;
    while (lines >> word)
        if (word == "SONAME") lines >> soname;
    EXPECT_EQ(soname, "libqv.so.1");
}

}  // namespace
