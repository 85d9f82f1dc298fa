/*
 * Saves the text page once, before passing the starved wait on to the headless host.
 */
#include "apps/pixmate/script_end_capture.h"

namespace pixmate_app {

void ScriptEndCapture::key_starved(machine::Machine& machine) {
    if (headless_.script_done() && !captured_) captured_ = host::text_page_utf8(machine.text);
    headless_.key_starved(machine);
}

}  // namespace pixmate_app
