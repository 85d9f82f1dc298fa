#pragma once
// Runs the whole front end on a fresh machine whose drive C: is a scratch
// folder, with keys from a script. A "|" in the script keeps the text page as
// it stands when the program next waits for a key; when the script runs out
// every wait gets Esc, so a run always ends.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/main_procedure.h"
#include "frontend/toolkit/colour.h"
#include "frontend/toolkit/menu.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"
#include "host/headless.h"
#include "host/key_script.h"
#include "machine/host_link.h"
#include "machine/speaker.h"
#include "tests/support/test_support.h"

namespace frontend_test {

// One captured screen: the cells, and the page as UTF-8 for failure messages.
struct Screen {
    machine::TextPage page;

    // `length` characters (code page 437) from (row, column).
    std::string at(int row, int column, std::size_t length) const {
        std::string text;
        for (std::size_t i = 0; i < length && column + int(i) < machine::TextPage::columns; ++i)
            text += char(page.at(row, column + int(i)).ch);
        return text;
    }
    uint8_t ch(int row, int column) const { return page.at(row, column).ch; }
    uint8_t attr(int row, int column) const { return page.at(row, column).attr; }
    std::string dump() const { return host::text_page_utf8(page); }
};

class ScriptHost : public machine::HostLink {
public:
    explicit ScriptHost(const std::string& script) {
        std::istringstream words(script);
        std::string word;
        while (words >> word) {
            if (word == "|") {
                steps_.push_back(std::nullopt);
                continue;
            }
            std::string error;
            auto keys = host::parse_key_script(word, &error);
            EXPECT_TRUE(keys) << error;
            if (keys)
                for (machine::Key key : *keys) steps_.push_back(key);
        }
    }

    void refresh(machine::Machine&) override {}
    void wait_for_input(machine::Machine&, std::chrono::milliseconds) override {}
    void key_starved(machine::Machine& machine) override {
        while (!steps_.empty()) {
            auto step = steps_.front();
            steps_.pop_front();
            if (!step) {
                screens.push_back(Screen{machine.text});
                if (on_mark) on_mark(screens.size() - 1);
                continue;
            }
            machine.keyboard.put(*step);
            return;
        }
        // A run that never ends would wait here for ever: give up after many Esc.
        if (++esc_given_ > 200) ADD_FAILURE() << "the program does not end on Esc";
        machine.keyboard.put(machine::Key{0x1B, 0x01});
    }
    void play_tone(const machine::Tone& tone) override { tones.push_back(tone); }

    std::vector<Screen> screens;
    std::vector<machine::Tone> tones;
    // Called at every "|" with the number of the screen it kept (from 0): a
    // test changes the folder there, as another program would meanwhile.
    std::function<void(std::size_t)> on_mark;

private:
    std::deque<std::optional<machine::Key>> steps_;
    int esc_given_ = 0;
};

class FrontEnd {
public:
    // The program's own files live in a home of their own, as in a real run:
    // drive C: holds only what a test puts there.
    explicit FrontEnd(testing_support::Settings settings = {}) : machine_(std::move(settings)) {
        machine().dos.set_own_file_places({home_.str(), home_.str(), ""});
        reset_toolkit();
    }
    ~FrontEnd() {
        machine_->attach_host(nullptr);
        reset_toolkit();
    }

    const testing_support::ScratchDir& dir() const { return machine_.dir(); }
    // The program's home: SYSTEM.DBF, DATABASE.DBF, RGH.TXT and the index files.
    const testing_support::ScratchDir& home() const { return home_; }
    machine::Machine& machine() { return machine_.machine(); }

    // Empty files as pictures in a folder of drive C: ("" its root).
    void add_files(const std::string& folder, const std::vector<std::string>& names) const {
        for (const std::string& name : names) dir().write(folder.empty() ? name : folder + "/" + name, "x");
    }

    // Runs the program with the script; the screens the "|" marks kept.
    const std::vector<Screen>& run(const std::string& script, frontend::EngineCalls engine = {}) {
        return run_with_keys(script, [&] { frontend::main_procedure(std::move(engine)); });
    }
    // Runs any part of the program with keys from the script.
    const std::vector<Screen>& run_with_keys(const std::string& script, const std::function<void()>& body) {
        host_.emplace(script);
        host_->on_mark = on_mark;
        machine_->attach_host(&*host_);
        body();
        machine_->attach_host(nullptr);
        return host_->screens;
    }
    const std::vector<machine::Tone>& tones() const { return host_->tones; }
    // What the next runs do at every "|" of their scripts (ScriptHost::on_mark).
    std::function<void(std::size_t)> on_mark;

    // The one row of SYSTEM (or any table of the home), read back after the run.
    std::string field(const char* table, const char* name, int record = 1) {
        auto opened = frontend::toolkit::Table::open(home_.str() + "/" + table);
        if (!opened) return "<no table>";
        opened->go_to(record);
        return opened->text(name);
    }
    double number(const char* table, const char* name, int record = 1) {
        auto opened = frontend::toolkit::Table::open(home_.str() + "/" + table);
        if (!opened) return -1;
        opened->go_to(record);
        return opened->number(name);
    }

private:
    static void reset_toolkit() {
        frontend::toolkit::close_table();
        frontend::toolkit::hide_deleted_rows(false);
        frontend::toolkit::set_menu_wrap(false);
        frontend::toolkit::set_colour("");
    }

    testing_support::ScratchDir home_;
    testing_support::TestMachine machine_;
    std::optional<ScriptHost> host_;
};

// The double-line box on the screen (the first corner 201 from the top)
// stands whole: text written past its sides would have covered them.
inline void expect_whole_double_frame(const Screen& s) {
    constexpr uint8_t top_left = 201, top_right = 187, bottom_left = 200, bottom_right = 188, side = 186;
    for (int top = 0; top < machine::TextPage::rows; ++top)
        for (int left = 0; left < machine::TextPage::columns; ++left) {
            if (s.ch(top, left) != top_left) continue;
            int right = left + 1;
            while (right < machine::TextPage::columns && s.ch(top, right) != top_right) ++right;
            int bottom = top + 1;
            while (bottom < machine::TextPage::rows && s.ch(bottom, left) != bottom_left) ++bottom;
            ASSERT_LT(right, machine::TextPage::columns) << "no top right corner\n" << s.dump();
            ASSERT_LT(bottom, machine::TextPage::rows) << "no bottom left corner\n" << s.dump();
            EXPECT_EQ(s.ch(bottom, right), bottom_right) << s.dump();
            for (int row = top + 1; row < bottom; ++row) {
                EXPECT_EQ(s.ch(row, left), side) << "row " << row << "\n" << s.dump();
                EXPECT_EQ(s.ch(row, right), side) << "row " << row << "\n" << s.dump();
            }
            return;
        }
    ADD_FAILURE() << "no box\n" << s.dump();
}

// The attribute a colour string names.
inline uint8_t attribute(const char* colour) { return frontend::toolkit::colour_attribute(colour); }

}  // namespace frontend_test
