// Where the menu shell keeps its own files, from the settings alone.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/program_home.h"

namespace {

// A trailing slash is dropped before the folders are joined: HOME "/h/" still gives
// /h/.config/pixmate, and PIXMATE_HOME "/p/" gives /p for all three folders, with no pixmate
// folder added below it.
TEST(ProgramHomeFolders, FollowPixmateHomeThenTheXdgFolders) {
    const struct {
        const char* what;
        std::map<std::string, std::string> settings;
        host::ProgramHome expected;
    } cases[] = {
        {"HOME alone", {{"HOME", "/h"}},
         {"/h/.config/pixmate", "/h/.local/state/pixmate", "/h/.local/share/pixmate"}},
        {"XDG folders; empty or relative ones passed over",
         {{"HOME", "/h/"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_STATE_HOME", "state"}, {"XDG_DATA_HOME", ""}},
         {"/c/pixmate", "/h/.local/state/pixmate", "/h/.local/share/pixmate"}},
        {"PIXMATE_HOME before them", {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/c"}, {"PIXMATE_HOME", "/p/"}},
         {"/p", "/p", "/p"}},
        {"an empty PIXMATE_HOME is unset", {{"HOME", "/h"}, {"PIXMATE_HOME", ""}},
         {"/h/.config/pixmate", "/h/.local/state/pixmate", "/h/.local/share/pixmate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // The settings come through a function, so each row stands on its own map and not on the
        // environment the test runs in.
        const auto home = host::program_home(
            [&](const char* name) -> std::optional<std::string> {
                auto found = c.settings.find(name);
                // An unset name answers nullopt, while a set but empty one comes back as an empty
                // string; the rows with empty values need that difference to reach program_home.
                if (found == c.settings.end()) return std::nullopt;
                return found->second;
            },
            &error);
        ASSERT_TRUE(home) << error;
        EXPECT_EQ(home->preferences, c.expected.preferences);
        EXPECT_EQ(home->state, c.expected.state);
        EXPECT_EQ(home->output, c.expected.output);
    }
}

}  // namespace
