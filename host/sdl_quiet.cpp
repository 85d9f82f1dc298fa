#include "host/sdl_quiet.h"

#include <SDL.h>
#include <dlfcn.h>

namespace host {
namespace {

// ALSA's snd_lib_error_handler_t and snd_lib_error_set_handler.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

// The soname SDL opens ALSA by; nothing when no ALSA is installed.
constexpr const char* alsa_library = "libasound.so.2";

void drop_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void drop_sdl_message(void*, int, SDL_LogPriority, const char*) {}

SetAlsaErrorHandler alsa_error_setter(void* alsa) {
    return alsa ? reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")) : nullptr;
}

}  // namespace

QuietSoundLibraries::QuietSoundLibraries() {
    SDL_LogGetOutputFunction(&sdl_output_, &sdl_output_data_);
    SDL_LogSetOutputFunction(drop_sdl_message, nullptr);
    // The same library SDL loads when it tries ALSA: its error handler is
    // set before SDL opens a device.
    alsa_ = dlopen(alsa_library, RTLD_NOW | RTLD_LOCAL);
    if (SetAlsaErrorHandler set = alsa_error_setter(alsa_)) set(drop_alsa_error);
}

QuietSoundLibraries::~QuietSoundLibraries() {
    // ALSA's default handler again: ours may go with this module.
    if (SetAlsaErrorHandler set = alsa_error_setter(alsa_)) set(nullptr);
    if (alsa_) dlclose(alsa_);
    SDL_LogSetOutputFunction(sdl_output_, sdl_output_data_);
}

}  // namespace host
