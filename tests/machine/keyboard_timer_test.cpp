/*
 * Exercises the key queue, the tick clock, the waits that combine them, and the parsing of
 * settings text. The machine cases start from a fresh test machine and measure elapsed ticks as
 * differences from a saved start, so they don't depend on the clock's starting value. The
 * configuration cases pass text straight to the parsers and look at the optional result.
 */
#include <gtest/gtest.h>

#include "machine/keyboard.h"
#include "machine/timer.h"
#include "tests/support/test_support.h"

namespace machine {
namespace {

TEST(KeyboardBios, BufferHoldsFifteenKeysInOrder) {
    KeyboardBios keyboard;
    for (uint8_t i = 0; i < KeyboardBios::capacity; ++i) EXPECT_TRUE(keyboard.put({uint8_t('a' + i), i}));
    EXPECT_FALSE(keyboard.put({'z', 0x2C}));
    EXPECT_EQ(keyboard.peek()->ascii, 'a');
    EXPECT_EQ(keyboard.count(), KeyboardBios::capacity);
    for (uint8_t i = 0; i < KeyboardBios::capacity; ++i) EXPECT_EQ(keyboard.take()->ascii, 'a' + i);
    EXPECT_FALSE(keyboard.take());
    // The last key survives both draining the queue and the refused 'z'; with room for 15 keys it
    // is 'a' + 14, which is 'o'.
    EXPECT_EQ(keyboard.last_key().ascii, 'a' + KeyboardBios::capacity - 1);
    keyboard.put({'x', 0x2D});
    keyboard.flush();
    EXPECT_TRUE(keyboard.empty());
}

TEST(Timer, VirtualTimeMovesOnlyWhenAdvanced) {
    Timer timer(true);
    EXPECT_EQ(timer.ticks(), 0u);
    timer.advance(18);
    EXPECT_EQ(timer.ticks(), 18u);
    EXPECT_EQ(Timer::ticks_for_ms(1000), 18u);
    // Ticks come at about 18.2 a second and the result is rounded: 3000 ms is 54.6 ticks and gives
    // 55, where cutting off would give 54.
    EXPECT_EQ(Timer::ticks_for_ms(3000), 55u);
}

TEST(Machine, WaitsEndOnAKeyOrAfterTheirTicks) {
    testing_support::TestMachine pc;
    uint32_t start = pc->timer.ticks();
    EXPECT_FALSE(pc->wait_ticks_or_key(55));
    EXPECT_EQ(pc->timer.ticks() - start, 55u);
    pc->keyboard.put({'q', 0x10});
    EXPECT_TRUE(pc->wait_ticks_or_key(55));
    // A key already waiting ends the wait before any tick passes, so the total stays at 55 until
    // the tone adds its 3.
    EXPECT_EQ(pc->timer.ticks() - start, 55u);
    pc->tone(440, 3);
    EXPECT_EQ(pc->speaker.log().back().frequency, 440u);
    EXPECT_EQ(pc->timer.ticks() - start, 58u);
}

TEST(Machine, WithNobodyToTypeAReadGetsEsc) {
    testing_support::TestMachine pc;
    Key key = pc->read_key();
    EXPECT_EQ(key, (Key{0x1B, 0x01}));
}

TEST(MachineConfig, MalformedSettingsAreOneLineErrors) {
    for (auto [name, value] : {std::pair{"PIXMATE_VIDEO", "svga:99"}, std::pair{"PIXMATE_VIDEO", "xga"},
                               std::pair{"PIXMATE_VIDEO", "vga:14"}, std::pair{"PIXMATE_VIDEO", "svga:14:1000"}}) {
        SCOPED_TRACE(value);
        std::string error;
        auto config = MachineConfig::from_settings(
            [&](const char* n) -> std::optional<std::string> {
                // Only the setting under test has a value, so the error can't come from another
                // one.
                if (std::string(n) == name) return std::string(value);
                return std::nullopt;
            },
            &error);
        EXPECT_FALSE(config);
        EXPECT_NE(error.find("PIXMATE_VIDEO"), std::string::npos);
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(VideoConfig, ParsesFamilyChipsetAndMemory) {
    struct Case {
        const char* text;
        VideoFamily family;
        uint16_t chipset;
        uint32_t kb;
    };
    // Left-out parts take defaults: an svga without a size gets 1024 KB, and families without a
    // chipset number report 255.
    for (Case c : {Case{"svga:14:1024", VideoFamily::svga, 14, 1024}, Case{"SVGA:7", VideoFamily::svga, 7, 1024},
                   Case{"svga:145:512", VideoFamily::svga, 145, 512}, Case{"vga", VideoFamily::vga, 255, 256},
                   Case{"herc", VideoFamily::herc, 255, 64}, Case{"none", VideoFamily::none, 255, 0}}) {
        SCOPED_TRACE(c.text);
        auto config = VideoConfig::parse(c.text, nullptr);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->family, c.family);
        EXPECT_EQ(config->chipset, c.chipset);
        EXPECT_EQ(config->memory_kb, c.kb);
    }
}

}  // namespace
}  // namespace machine
