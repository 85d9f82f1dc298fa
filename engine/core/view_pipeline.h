#pragma once
// The view jobs run by the view entries once the command string is parsed.
#include "engine/core/job_context.h"

namespace engine {

void view_job(JobContext& job);        // QV_ANY: every format
void view_job_short(JobContext& job);  // QV_PCX, QV_DCX: memory images and PCX
void clear_job(JobContext& job);       // QV_CLEAR: fill the window

}  // namespace engine
