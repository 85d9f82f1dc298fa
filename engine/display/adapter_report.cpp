/*
 * Condenses the detection results into a class digit and a chipset number, and formats them as
 * fixed-width text. The digit and the report both go through classify, which runs the chipset
 * detection just for the VGA family.
 */
#include "engine/display/adapter_report.h"

#include "engine/display/adapter_detection.h"

namespace engine {
namespace {

constexpr int no_chipset_number = 99;
// Codes from 144 on are adapters recognised without a mode table.
constexpr int16_t first_unsupported_chipset = 144;

struct ClassAndChipset {
    int digit;
    int chipset;
};

ClassAndChipset classify() {
    const uint8_t primary = identify_adapters().primary_adapter;
    switch (primary) {
        case adapter_cga:
        case adapter_ega:
        case adapter_mcga: return {primary, no_chipset_number};
        case adapter_vga: {
            const int16_t code = detect_chipset();
            // Code 4 gives class 6 with chipset 4, while 144 and 255 both fall back to class 5
            // with 99.
            if (code < first_unsupported_chipset) return {6, code};
            return {5, no_chipset_number};
        }
        case adapter_hercules:
        case adapter_hercules_plus:
        case adapter_incolor: return {7, no_chipset_number};
        default: return {0, no_chipset_number};
    }
}

const char* memory_text(uint8_t code) {
    switch (code) {
        case 1: return "0256";
        case 2: return "0512";
        case 3: return "1024";
        default: return "0000";
    }
}

}  // namespace

int adapter_class_digit() { return classify().digit; }

int16_t detected_chipset() { return detect_chipset(); }

std::string adapter_report() {
    // Comes before video_memory_code, because on a VGA this call is what fills in the memory code.
    const ClassAndChipset found = classify();
    std::string answer = "00" + std::to_string(found.digit);
    // Keeps the chipset at two digits: class 6, chipset 4 and 1 MB give "006041024".
    if (found.chipset < 10) answer += "0";
    answer += std::to_string(found.chipset);
    return answer + memory_text(video_memory_code());
}

}  // namespace engine
