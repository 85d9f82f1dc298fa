// A new machine gets a new engine: nothing a job left behind on one machine
// (settings the printer was last sent, the display, the pointer) shapes what
// the same job does on the next.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/engine_state.h"
#include "engine/jobs/entries.h"
#include "engine/print/laserjet.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::TestMachine;

// Prints a small grey picture twice on a machine of its own and returns both outputs.
std::string two_jobs_on_a_new_machine(const std::string& command) {
    TestMachine pc;
    pc.dir().write("GREY.PGM", std::string("P5\n4 4\n255\n") + std::string(16, '\x80'));
    EXPECT_TRUE(testing_support::imagemagick(
        {(pc.dir().path() / "GREY.PGM").string(), (pc.dir().path() / "GREY.GIF").string()}));
    std::string outputs;
    for (int job = 0; job < 2; ++job) {
        EXPECT_EQ(QV_PRANY(command), "00") << command;
        outputs += pc.dir().read("OUT.PRN") + "|";
    }
    return outputs;
}

TEST(FreshEngine, EveryMachineGetsTheSameBytesForTheSameJobs) {
    // Without a page end the copies and the landscape page stay what they
    // were last sent; a new machine starts from the printer's own settings.
    const std::string command = "/NC:\\GREY.GIF /OD0 /X2 /LAN /ES /SO /PRC:\\OUT.PRN";
    const std::string first = two_jobs_on_a_new_machine(command);
    EXPECT_NE(first.find("\x1B&l2X"), std::string::npos);
    EXPECT_EQ(two_jobs_on_a_new_machine(command), first);
}

TEST(FreshEngine, ResetBringsBackEveryPartsFirstValue) {
    struct Counter {
        int value = 7;
    };
    engine_part<Counter>().value = 12;
    engine_state().current_mode = 19;
    laserjet_copies_sent() = 4;
    reset_engine_state();
    EXPECT_EQ(engine_part<Counter>().value, 7);
    EXPECT_EQ(engine_state().current_mode, 41);
    EXPECT_EQ(laserjet_copies_sent(), 1);
}

}  // namespace
}  // namespace engine
