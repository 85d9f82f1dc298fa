#include "engine/core/view_pipeline.h"

#include "engine/core/file_io.h"
#include "engine/core/result_codes.h"
#include "engine/core/validation.h"

namespace engine {
namespace {

// No display is driven yet: after validation, a picture that no reader takes
// is "13" and a job that only needs the screen cannot set its mode.
void run_view(JobContext& job) {
    ViewWindow window{};
    ScreenHeader screen{};
    validate_screen(job, window, screen);
    if (job.verify && job.result != rc_ok) return;
    job.result = job.graphics_only ? rc_mode : rc_not_found;
}

}  // namespace

void view_job(JobContext& job) { run_view(job); }

void view_job_short(JobContext& job) { run_view(job); }

void clear_job(JobContext& job) {
    if (!set_window(job.file_offset, job.file_length)) {
        job.result = rc_window;
        return;
    }
    ViewWindow window{};
    ScreenHeader screen{};
    validate_screen(job, window, screen);
    if (job.verify && job.result != rc_ok) return;
    job.result = rc_mode;
}

}  // namespace engine
