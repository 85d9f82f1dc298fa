// Adapter detection and the adapter report of QV_CARD, from the configured
// adapter.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/jobs/entries.h"
#include "engine/display/adapter_detection.h"
#include "engine/display/adapter_report.h"
#include "engine/display/banks.h"
#include "engine/display/display_state.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::TestMachine;

// A fresh engine on a machine with the given adapter.
struct FreshEngine {
    explicit FreshEngine(const char* video) : pc({{"PIXMATE_VIDEO", video}}) { reset_display_state(); }
    ~FreshEngine() { reset_display_state(); }
    TestMachine pc;
};

// A second machine put in place without telling the engine, as a different
// PC would be if the program could change its hardware under it.
struct OtherMachine {
    explicit OtherMachine(const std::string& video) {
        auto config = machine::MachineConfig::from_settings(
            [&](const char* name) -> std::optional<std::string> {
                if (std::string(name) == "PIXMATE_VIDEO") return video;
                return std::nullopt;
            },
            nullptr);
        pc = std::make_unique<machine::Machine>(std::move(*config));
        use = std::make_unique<machine::UseMachine>(*pc);
    }
    std::unique_ptr<machine::Machine> pc;
    std::unique_ptr<machine::UseMachine> use;
};

TEST(AdapterReport, AnswersAsTheProbesWouldOnEachAdapter) {
    struct Case {
        const char* video;
        const char* answer;
        int class_digit;
        int16_t chipset;
    };
    const Case cases[] = {
        {"svga:14:1024", "006141024", 6, 14},
        {"svga:14:512", "006140512", 6, 14},
        {"svga:7:256", "006070256", 6, 7},
        {"svga:0:1024", "006001024", 6, 0},
        // Paradise and Oak registers tell 512 KB at most.
        {"svga:1:1024", "006010512", 6, 1},
        {"svga:12:1024", "006120512", 6, 12},
        {"svga:2:1024", "006020256", 6, 2},
        {"svga:10:1024", "006100000", 6, 10},
        {"svga:3:512", "006030512", 6, 3},
        // A 256 KB ATI board is not taken as ATI, and nothing else answers.
        {"svga:3:256", "005990000", 5, 255},
        // Recognised without a mode table: a plain VGA with that probe's memory.
        {"svga:144:1024", "005990512", 5, 144},
        {"svga:145:512", "005990512", 5, 145},
        {"svga:146:256", "005991024", 5, 146},
        {"svga:147:1024", "005990000", 5, 147},
        {"svga:255", "005990000", 5, 255},
        {"vga", "005990000", 5, 255},
        {"mcga", "004990000", 4, 255},
        {"ega", "003990000", 3, 255},
        {"cga", "002990000", 2, 255},
        {"herc", "007990000", 7, 255},
        {"mda", "000990000", 0, 255},
        {"none", "000990000", 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        FreshEngine engine(c.video);
        EXPECT_EQ(QV_CARD("CARD"), std::optional<std::string>(c.answer));
        EXPECT_EQ(adapter_class_digit(), c.class_digit);
        EXPECT_EQ(detected_chipset(), c.chipset);
    }
}

TEST(AdapterReport, DetectsOncePerProcess) {
    FreshEngine engine("svga:7:512");
    EXPECT_EQ(QV_CARD("CARD"), "006070512");
    {
        // Detection does not run again on a second call.
        OtherMachine vesa("svga:14:1024");
        EXPECT_EQ(QV_CARD("CARD"), "006070512");
        EXPECT_EQ(detected_chipset(), 7);
    }
    {
        // An EGA reports the memory left by the earlier detection.
        OtherMachine ega("ega");
        EXPECT_EQ(QV_CARD("CARD"), "003990512");
    }
}

TEST(AdapterReport, EgaBeforeAnyDetectionReportsNoMemory) {
    FreshEngine engine("ega");
    EXPECT_EQ(QV_CARD("CARD"), "003990000");
    EXPECT_EQ(video_memory_code(), 0);
}

TEST(IdentifyAdapters, FamilyRecordOfEachAdapter) {
    struct Case {
        const char* video;
        AdapterFamily family;
    };
    const Case cases[] = {
        {"svga:14:1024", {adapter_vga, display_analog_colour, 0, 0}},
        {"vga", {adapter_vga, display_analog_colour, 0, 0}},
        {"mcga", {adapter_mcga, display_analog_colour, 0, 0}},
        {"ega", {adapter_ega, display_ega_colour, 0, 0}},
        {"cga", {adapter_cga, display_cga_colour, 0, 0}},
        {"herc", {adapter_hercules, display_monochrome, 0, 0}},
        {"mda", {adapter_mda, display_monochrome, 0, 0}},
        {"none", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        FreshEngine engine(c.video);
        const AdapterFamily found = identify_adapters();
        EXPECT_EQ(found.primary_adapter, c.family.primary_adapter);
        EXPECT_EQ(found.primary_display, c.family.primary_display);
        EXPECT_EQ(found.secondary_adapter, c.family.secondary_adapter);
        EXPECT_EQ(found.secondary_display, c.family.secondary_display);
    }
}

TEST(DetectChipset, PutsTheDetectedBankRoutineBackInForce) {
    FreshEngine engine("svga:7:1024");
    EXPECT_EQ(detect_chipset(), 7);
    select_bank_routine(3);  // as a job with /C3 leaves it
    EXPECT_EQ(detect_chipset(), 7);
    set_bank(2);
    // The Tseng ET4000 segment register holds the bank for reading and writing.
    EXPECT_EQ(engine.pc->in8(0x3CD), 0x22);
}

}  // namespace
}  // namespace engine
