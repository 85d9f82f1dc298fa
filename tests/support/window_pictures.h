#pragma once
// What a window on the test's X server should show, and the wait until it
// does: a picture scaled into the window as the hosts place it
// (host/letterbox.h), compared pixel for pixel with xwd's capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/letterbox.h"
#include "machine/render.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

namespace testing_support {

// Where `picture` should appear in an output of this size: scaled by whole
// numbers, centred, black around it.
inline machine::RgbImage letterboxed(const machine::RgbImage& picture, int width, int height) {
    machine::RgbImage out{width, height, std::vector<uint8_t>(std::size_t(width) * height * 3, 0)};
    host::Rect place = host::letterbox(picture.width, picture.height, width, height);
    for (int y = 0; y < place.height; ++y) {
        int source_y = y * picture.height / place.height;
        for (int x = 0; x < place.width; ++x) {
            int source_x = x * picture.width / place.width;
            const uint8_t* from = &picture.rgb[(std::size_t(source_y) * picture.width + source_x) * 3];
            uint8_t* to = &out.rgb[(std::size_t(place.y + y) * width + place.x + x) * 3];
            std::copy(from, from + 3, to);
        }
    }
    return out;
}

inline std::size_t differing_pixels(const machine::RgbImage& a, const machine::RgbImage& b) {
    if (a.width != b.width || a.height != b.height) return std::size_t(-1);
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3)
        count += !std::equal(a.rgb.begin() + i, a.rgb.begin() + i + 3, b.rgb.begin() + i);
    return count;
}

struct WindowSize {
    int width = 0;
    int height = 0;
};

// Captures until the window shows `expected` letterboxed into it (and has
// `size`, when given), for at most `limit`; the last capture's difference
// otherwise.
inline ::testing::AssertionResult window_shows(const std::string& display, const std::string& name,
                                               const machine::RgbImage& expected, const ScratchDir& dir,
                                               const std::function<void()>& between = [] {},
                                               std::optional<WindowSize> size = std::nullopt,
                                               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string last = "no window named " + name;
    const bool shown = eventually(
        [&] {
            between();
            auto shot = capture_window(display, name, dir);
            if (!shot) return false;
            std::size_t differ = differing_pixels(*shot, letterboxed(expected, shot->width, shot->height));
            const bool sized = !size || (shot->width == size->width && shot->height == size->height);
            last = std::to_string(differ) + " pixels differ in a " + std::to_string(shot->width) + "x" +
                   std::to_string(shot->height) + " window" +
                   (size ? " (" + std::to_string(size->width) + "x" + std::to_string(size->height) + " wanted)"
                         : std::string());
            return differ == 0 && sized;
        },
        std::chrono::milliseconds(100), limit);
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << last;
}

}  // namespace testing_support
