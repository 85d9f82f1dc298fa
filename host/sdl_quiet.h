#pragma once
// The sound libraries kept off the terminal: SDL's log messages and ALSA's
// own error lines (which ALSA writes to stderr when no sound card answers)
// are dropped while an object of this class lives; the window's host says
// once, in a line of its own, that there is no sound.
#include <SDL_log.h>

namespace host {

class QuietSoundLibraries {
public:
    QuietSoundLibraries();
    ~QuietSoundLibraries();
    QuietSoundLibraries(const QuietSoundLibraries&) = delete;
    QuietSoundLibraries& operator=(const QuietSoundLibraries&) = delete;

private:
    void* alsa_ = nullptr;  // ALSA's library, held while its handler is ours
    SDL_LogOutputFunction sdl_output_ = nullptr;
    void* sdl_output_data_ = nullptr;
};

}  // namespace host
