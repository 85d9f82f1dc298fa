#include "engine/print/page_end.h"

#include <array>

#include "engine/base/engine_state.h"
#include "engine/base/output_device.h"

namespace engine {
namespace {

void form_feed() { output_byte(0x0C); }

}  // namespace

void output_padded(int32_t value, int width) {
    std::array<char, 12> digits{};  // a sign and ten digits at most
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    std::size_t count = 0;
    do {
        digits[digits.size() - 1 - count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (static_cast<int>(count) < width && count < digits.size() - 1) digits[digits.size() - 1 - count++] = '0';
    if (value < 0) digits[digits.size() - 1 - count++] = '-';
    output_write(digits.data() + digits.size() - count, count);
}

void output_decimal(int32_t value) { output_padded(value, 1); }

namespace {

// What the LaserJet was last told, so that a job sends only changes.
struct LaserJetSettingsSent {
    int16_t copies = 1;
    bool landscape = false;
};

}  // namespace

int16_t& laserjet_copies_sent() { return engine_part<LaserJetSettingsSent>().copies; }

bool& laserjet_landscape_sent() { return engine_part<LaserJetSettingsSent>().landscape; }

void laserjet_page_end() {
    form_feed();  // eject the page
    if (laserjet_copies_sent() != 1) {
        output_write("\x1B&l1X");  // back to one copy for whoever prints next
        laserjet_copies_sent() = 1;
    }
    if (laserjet_landscape_sent()) {
        output_write("\x1B&l0O");  // back to a portrait page for whoever prints next
        laserjet_landscape_sent() = false;
    }
}

void pcl_colour_page_end() { form_feed(); }

void postscript_page_end() { output_write("showpage\r\n"); }

}  // namespace engine
