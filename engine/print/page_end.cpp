#include "engine/print/page_end.h"

#include "engine/base/output_device.h"
#include "engine/print/ps_document.h"

namespace engine {
void pcl_colour_page_end() { output_byte(0x0C); }  // a form feed ejects the page

void postscript_page_end() {
    output_write("showpage\r\n");
    end_postscript_page();
}

}  // namespace engine
