/*
 * Cuts the two-character code out of an engine answer and judges whether that job did its work.
 */
#include "frontend/engine_calls.h"

namespace frontend {

std::string result_code(std::string_view result) { return std::string(result.substr(0, 2)); }

bool job_ran(std::string_view code) {
    if (code.size() != 2 || code[0] < '0' || code[0] > '9' || code[1] < '0' || code[1] > '9') return false;
    const int number = (code[0] - '0') * 10 + (code[1] - '0');
    constexpr int last_numbered_correction = 9;
    constexpr int pan_correction = 30;
    // "07" and "30" pass; "10" and "20" do not.
    return number <= last_numbered_correction || number == pan_correction;
}

}  // namespace frontend
