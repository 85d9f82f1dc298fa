#pragma once
// The file window: a stretch of a file that the engine's file calls see as
// the whole file (the /FO and /FL switches).
#include <cstdint>

namespace engine {

struct FileWindow {
    bool on = false;
    int32_t start = 0;
    int32_t length = -1;  // -1: to the end of the file
};
const FileWindow& file_window();
// Length 0 switches the window off and returns false (the caller reports 61).
bool set_window(int32_t start, int32_t length);
void window_off();
void window_on();

}  // namespace engine
