#pragma once
// Encapsulated PostScript files passed through to a PostScript printer,
// placed on the page but otherwise unchanged. eps_probe and eps_copy are
// declared in print_job.h.
#include "engine/print/print_job.h"
