#include "engine/print/page_end.h"

#include "engine/core/file_io.h"

namespace engine {

int16_t& laserjet_copies_sent() {
    static int16_t copies = 1;
    return copies;
}

void laserjet_page_end() {
    output_byte(0x0C);  // form feed: eject the page
    if (laserjet_copies_sent() != 1) {
        output_write("\x1B&l1X");  // back to one copy for whoever prints next
        laserjet_copies_sent() = 1;
    }
}

void postscript_page_end() { output_write("showpage\r\n"); }

}  // namespace engine
