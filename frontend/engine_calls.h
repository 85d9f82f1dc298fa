#pragma once
// The engine as the front end reaches it: one callable per entry, the real
// entries unless a caller (a test recording command strings) puts others in.
#include <functional>
#include <string>
#include <string_view>

#include "engine/jobs/entries.h"

namespace frontend {

using EngineEntry = std::function<engine::EntryResult(std::string_view)>;

struct EngineCalls {
    EngineEntry QV_ANY = engine::QV_ANY;
    EngineEntry QV_ANYID = engine::QV_ANYID;
    EngineEntry QV_PRANY = engine::QV_PRANY;
    EngineEntry QV_TEXT = engine::QV_TEXT;
    EngineEntry QV_CARD = engine::QV_CARD;
    EngineEntry QV_PRFLUSH = engine::QV_PRFLUSH;
};

// The result code: the first two characters of a result string.
std::string result_code(std::string_view result);

inline constexpr const char* code_done = "00";
inline constexpr const char* code_stopped = "20";
inline constexpr const char* code_output_failed = "60";

// "00", or a correction (1 to 9, 30): the job ran, with a corrected value for
// a correction, and did its work.
bool job_ran(std::string_view code);

}  // namespace frontend
