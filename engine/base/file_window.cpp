/*
 * Holds the one file window as an engine part, so an engine reset switches it off.
 */
#include "engine/base/file_window.h"

#include "engine/base/engine_state.h"

namespace engine {
namespace {

FileWindow& window() { return engine_part<FileWindow>(); }

}  // namespace

const FileWindow& file_window() { return window(); }

bool set_window(int32_t start, int32_t length) {
    FileWindow& w = window();
    if (length == 0) {
        w.on = false;
        return false;
    }
    w.start = start;
    w.length = length;
    w.on = true;
    return true;
}

// Start and length are kept, so window_on resumes the same stretch.
void window_off() { window().on = false; }
void window_on() { window().on = true; }

}  // namespace engine
