// The mode table against the lists of modes the engine is defined by: every
// 16-bit number, so that a number that is no mode is checked as well.
#include "engine/base/video_modes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "engine/display/screen_layout.h"

namespace engine {
namespace {

// Numbers and inclusive ranges of numbers.
struct Numbers {
    // Both ends count, so a single mode is written as {4, 4}. The ranges may stand in any order,
    // because the lookup tries them one after the other.
    std::vector<std::pair<int, int>> ranges;
    // An empty list contains no number.
    bool has(int n) const {
        for (auto [first, last] : ranges)
            if (n >= first && n <= last) return true;
        return false;
    }
};

const Numbers every_mode{{{3, 4}, {6, 6}, {14, 14}, {16, 16}, {18, 19}, {30, 31}, {40, 43}, {51, 53}, {61, 63}, {71, 73}, {99, 99}}};
// The list above without mode 3 and modes 61 to 63.
const Numbers view_modes{{{4, 4}, {6, 6}, {14, 14}, {16, 16}, {18, 19}, {30, 31}, {40, 43}, {51, 53}, {71, 73}, {99, 99}}};

template <class Check>
void for_every_number(Check check) {
    // The counter is an int because an int16_t can never exceed its own maximum, and the loop
    // would not end.
    for (int n = std::numeric_limits<int16_t>::min(); n <= std::numeric_limits<int16_t>::max(); ++n)
        check(static_cast<int16_t>(n));
}

// Pairs a question put to the engine's table with the numbers that must answer yes. std::function
// lets plain predicates and lambdas share one list.
struct SetCase {
    const char* what;
    std::function<bool(int16_t)> in_table;
    Numbers expected;
};

TEST(VideoModes, EveryPropertyHoldsForExactlyTheModesListed) {
    // These run over all 65536 numbers, so the palette lambdas look for a descriptor before they
    // ask for the palette of a number that may be no mode. The background case is narrowed with
    // the handwritten view_modes, so the flag on a mode that can't be viewed doesn't count.
    const SetCase cases[] = {
        {"a mode", [](int16_t m) { return mode_descriptor(m) != nullptr; }, every_mode},
        {"a view mode", [](int16_t m) { return mode_has(m, mode_flag::view); }, view_modes},
        {"CGA", is_cga_mode, {{{4, 4}, {6, 6}}}},
        {"planar", is_planar_mode, {{{14, 14}, {16, 16}, {18, 18}, {30, 31}}}},
        {"256 colours", is_256_colour_mode, {{{19, 19}, {40, 43}}}},
        {"15 bits", is_15_bit_mode, {{{51, 53}}}},
        {"16 bits", is_16_bit_mode, {{{61, 63}}}},
        {"24 bits", is_24_bit_mode, {{{71, 73}}}},
        {"Hercules", is_hercules_mode, {{{99, 99}}}},
        {"banked", is_banked_mode, {{{31, 31}, {40, 43}, {51, 53}, {71, 73}}}},
        {"standard adapter", is_standard_mode, {{{3, 4}, {6, 6}, {14, 14}, {16, 16}, {18, 19}}}},
        {"super-VGA", is_super_vga_mode, {{{30, 31}, {40, 43}, {51, 53}, {61, 63}, {71, 73}}}},
        {"driver's pointer", has_driver_pointer, {{{3, 4}, {6, 6}, {99, 99}}}},
        {"panning page", is_panning_mode, {{{16, 16}, {18, 18}}}},
        {"view background 0", [](int16_t m) { return mode_has(m, mode_flag::fixed_background) && view_modes.has(m); },
         {{{4, 4}, {6, 6}, {14, 14}, {16, 16}}}},
        {"colours without a DAC",
         [](int16_t m) { return mode_descriptor(m) && mode_palette(m) != ModePalette::dac && mode_palette(m) != ModePalette::direct; },
         {{{3, 4}, {6, 6}, {14, 14}, {16, 16}, {99, 99}}}},
        {"EGA palette registers", [](int16_t m) { return mode_descriptor(m) && mode_palette(m) == ModePalette::ega_registers; },
         {{{16, 16}}}},
        {"direct colour", [](int16_t m) { return mode_descriptor(m) && mode_palette(m) == ModePalette::direct; },
         {{{51, 53}, {61, 63}, {71, 73}}}},
    };
    for (const SetCase& c : cases) {
        int wrong = 0;
        for_every_number([&](int16_t m) {
            // Agreement is needed in both directions: a listed mode the table lacks fails just
            // like an unlisted one it claims. ADD_FAILURE lets the scan go on, so one run names
            // each wrong mode.
            if (c.in_table(m) == c.expected.has(m)) return;
            ADD_FAILURE() << c.what << ": mode " << m;
            ++wrong;
        });
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST(VideoModes, DepthAndPixelBytesByMode) {
    struct Depth {
        Numbers modes;
        int16_t depth;
        int pixel_bytes;
    };
    // Depths below 8 still count as one byte, as does mode 3 with depth 0, and 15 bits take two
    // bytes like 16.
    const Depth depths[] = {
        {{{{3, 3}}}, 0, 1},   {{{{4, 4}}}, 2, 1},           {{{{6, 6}, {99, 99}}}, 1, 1},
        {{{{14, 14}, {16, 16}, {18, 18}, {30, 31}}}, 4, 1}, {{{{19, 19}, {40, 43}}}, 8, 1},
        {{{{51, 53}}}, 15, 2}, {{{{61, 63}}}, 16, 2},       {{{{71, 73}}}, 24, 3},
    };
    for (const ModeDescriptor& d : mode_descriptors) {
        int matched = 0;
        for (const Depth& expected : depths) {
            if (!expected.modes.has(d.mode)) continue;
            ++matched;
            EXPECT_EQ(d.depth, expected.depth) << "mode " << d.mode;
            EXPECT_EQ(d.pixel_bytes(), expected.pixel_bytes) << "mode " << d.mode;
        }
        // Zero matches means a mode was added to the engine without an expected depth here; two
        // mean the lists above overlap.
        EXPECT_EQ(matched, 1) << "mode " << d.mode;
    }
    // One mode each of 8, 15 and 24 bits, asked by number and not through the descriptor.
    EXPECT_EQ(packed_pixel_bytes(42), 1);
    EXPECT_EQ(packed_pixel_bytes(52), 2);
    EXPECT_EQ(packed_pixel_bytes(72), 3);
}

// The adapter-class rule as the engine defines it, by the mode's number.
struct ClassRule {
    int digit;
    int16_t default_mode;
    // Judges the bare number, whether or not it is a mode: class 3 refuses 17 and up, yet lets 5
    // and -1 through.
    std::function<bool(int)> refuses;
};

TEST(VideoModes, AdapterClassRuleForEveryNumber) {
    // The rules aren't simple limits throughout. Class 4 accepts 19 but refuses 18 below it, class
    // 6 refuses only 99, and class 7 accepts nothing else. Each default is a mode its own class
    // accepts.
    const ClassRule rules[] = {
        {2, 6, [](int m) { return m != 4 && m != 6; }},
        {3, 16, [](int m) { return m > 16; }},
        {4, 19, [](int m) { return m > 19 || m == 18; }},
        {5, 19, [](int m) { return m > 19; }},
        {6, 41, [](int m) { return m == 99; }},
        {7, 99, [](int m) { return m != 99; }},
    };
    // Only the digits 2 to 7 have a table, and callers must expect null for the others.
    for (int digit : {0, 1, 8, 9}) EXPECT_EQ(class_modes_of(digit), nullptr) << digit;
    for (const ClassRule& rule : rules) {
        const ClassModes* table = class_modes_of(rule.digit);
        // Has to stop the test, because the table is dereferenced from here on.
        ASSERT_NE(table, nullptr) << rule.digit;
        EXPECT_EQ(table->default_mode, rule.default_mode) << rule.digit;
        int wrong = 0;
        for_every_number([&](int16_t m) {
            if (class_refuses_mode(*table, m) == rule.refuses(m)) return;
            ADD_FAILURE() << "class " << rule.digit << ", mode " << m;
            ++wrong;
        });
        EXPECT_EQ(wrong, 0) << "class " << rule.digit;
    }
}

}  // namespace
}  // namespace engine
