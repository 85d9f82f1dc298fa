// The paper the system prints on, from the setting or a CUPS queue's media.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "machine/system_paper.h"

namespace {

// Keywords match in either case, and the short A4 works like the long form. Each failure prints
// its media name, since the loop sets no trace.
TEST(SystemPaper, CupsMediaKeywordsNameTheirPaper) {
    const std::pair<const char*, const char*> cases[] = {
        {"iso_a4_210x297mm", "a4"},         {"na_letter_8.5x11in", "letter"}, {"NA_LEGAL_8.5x14in", "legal"},
        {"na_number-10_4.125x9.5in", "com10"}, {"na_monarch_3.875x7.5in", "monarch"}, {"iso_dl_110x220mm", "dl"},
        {"iso_c5_162x229mm", "c5"},         {"A4", "a4"},                     {"iso_a5_148x210mm", ""},
        {"", ""},
    };
    for (const auto& [media, paper] : cases) EXPECT_EQ(machine::paper_of_media(media), paper) << media;
}

TEST(SystemPaper, TheSettingComesFirstInLowerCase) {
    const std::map<std::string, std::string> settings{{"PIXMATE_PAPER", "A4"}, {"PAPERSIZE", "letter"}};
    // A name missing from the map yields no value rather than a blank one, as an unset variable
    // would.
    const auto lookup = [&](const char* name) -> std::optional<std::string> {
        const auto found = settings.find(name);
        return found == settings.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    // Both settings are present, so the result shows PIXMATE_PAPER winning over PAPERSIZE, and A4
    // being lowered to a4.
    EXPECT_EQ(machine::system_paper_name(lookup, std::nullopt), "a4");
}

}  // namespace
