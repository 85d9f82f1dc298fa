#include "host/sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>

#include "host/letterbox.h"
#include "host/sdl_mouse.h"
#include "host/sdl_keys.h"
#include "host/sdl_quiet.h"
#include "host/sound_setting.h"
#include "host/square_wave.h"
#include "host/typed_char.h"
#include "machine/video/text_render.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto present_interval = std::chrono::milliseconds(16);
// Waits are cut to this, so that a picture drawn meanwhile is still shown.
constexpr auto longest_wait = std::chrono::milliseconds(100);
constexpr int sample_rate = 44100;
constexpr int16_t tone_amplitude = 6000;
constexpr machine::Key esc_key{0x1B, 0x01};
// Drivers that show nothing and take no keys, for machines without a display.
constexpr std::string_view headless_drivers[] = {"offscreen", "dummy"};

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool driver_available(std::string_view name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
        if (name == SDL_GetVideoDriver(i)) return true;
    return false;
}

bool is_headless_driver(std::string_view name) {
    for (std::string_view driver : headless_drivers)
        if (driver == name) return true;
    return false;
}

// One line naming the display that failed and why.
std::string cannot_open_window(const char* reason) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string display = x && *x ? std::string("DISPLAY=") + x : std::string("WAYLAND_DISPLAY=") + (wayland ? wayland : "");
    return "cannot open a window on " + display + ": " + reason;
}

// SDL itself, started with the first video driver that works.
class SdlLibrary {
public:
    SdlLibrary() = default;
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;
    ~SdlLibrary() {
        if (started_) SDL_Quit();
    }

    bool start(std::string* error) {
        // A driver the user chose is left alone; without a display the
        // default drivers would all fail, so a headless one is taken.
        const bool window_wanted = !is_set("SDL_VIDEODRIVER") && display_present();
        if (!is_set("SDL_VIDEODRIVER") && !display_present()) use_headless_driver();
        // Only the kind of display that is set is tried: no other driver
        // stands in for it or writes its own complaints on the terminal. An
        // empty SDL_VIDEODRIVER would otherwise outrank the choice.
        if (window_wanted && is_set("DISPLAY") != is_set("WAYLAND_DISPLAY"))
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, is_set("DISPLAY") ? "x11" : "wayland", SDL_HINT_OVERRIDE);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            if (error)
                *error = window_wanted ? cannot_open_window(SDL_GetError())
                                       : std::string("cannot start SDL: ") + SDL_GetError();
            return false;
        }
        started_ = true;
        // A display that cannot be reached leaves SDL on a driver that shows
        // nothing: that is no window for a person.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (window_wanted && (!driver || is_headless_driver(driver))) {
            if (error) *error = cannot_open_window("no display driver answered");
            return false;
        }
        return true;
    }

private:
    static void use_headless_driver() {
        for (std::string_view driver : headless_drivers) {
            if (!driver_available(driver)) continue;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.data());
            return;
        }
    }

    bool started_ = false;
};

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

// The sound output, when the machine has one; tones are skipped otherwise,
// and the program says so once on stderr.
class AudioOut {
public:
    AudioOut() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            say_no_sound();
            return;
        }
        started_ = true;
        SDL_AudioSpec wanted{};
        wanted.freq = sample_rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = 1024;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ != 0)
            SDL_PauseAudioDevice(device_, 0);
        else
            say_no_sound();
    }
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;
    ~AudioOut() {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        // Closed while the sound libraries are still kept quiet.
        if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void play(const machine::Tone& tone) {
        if (device_ == 0) return;
        // A new tone cuts off what is left of the last one, as the speaker does.
        SDL_ClearQueuedAudio(device_);
        std::vector<int16_t> wave = square_wave(tone, sample_rate, tone_amplitude);
        if (!wave.empty())
            SDL_QueueAudio(device_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
    }

private:
    static void say_no_sound() {
        std::fprintf(stderr, "%s: no sound (%s)\n", program_invocation_short_name, SDL_GetError());
    }

    QuietSoundLibraries quiet_;
    bool started_ = false;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

// Members are released in reverse order: SDL itself last.
struct SdlHost::Parts {
    SdlLibrary library;
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture;
    std::unique_ptr<AudioOut> audio;
    ScriptedKeys script;
    machine::RgbImage shown;
    bool must_present = true;
    bool closed = false;
    bool can_type = true;
    bool full_screen = false;
    // Once the user has sized the window, pictures are fitted into that size;
    // until then the window takes each picture's own size (sizes_asked).
    bool user_sized = false;
    std::set<std::pair<int, int>> sizes_asked;
    uint8_t mouse_buttons = 0;  // driver button bits held down
    Clock::time_point next_present{};

    void pump_events(machine::Machine& machine);
    void window_event(const SDL_WindowEvent& event, machine::Machine& machine);
    void switch_full_screen();
    void handle(const SDL_Event& event, machine::Machine& machine);
    void close(machine::Machine& machine);
    void feed_mouse(machine::Machine& machine, int x, int y);
    void present(machine::Machine& machine, bool due_now);
    bool fit_to(const machine::RgbImage& picture);
    void size_window_for(int width, int height);
};

void SdlHost::Parts::pump_events(machine::Machine& machine) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event, machine);
}

void SdlHost::Parts::handle(const SDL_Event& event, machine::Machine& machine) {
    switch (event.type) {
        case SDL_QUIT:
            close(machine);
            break;
        case SDL_WINDOWEVENT:
            window_event(event.window, machine);
            break;
        case SDL_KEYDOWN:
            if (sdl_full_screen_key(event.key.keysym.sym, event.key.keysym.mod)) {
                if (!event.key.repeat) switch_full_screen();
                break;
            }
            if (auto key = sdl_key_to_bios(event.key.keysym.sym, event.key.keysym.mod)) machine.keyboard.put(*key);
            break;
        case SDL_MOUSEMOTION:
            feed_mouse(machine, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const uint8_t bit = driver_button_bit(event.button.button);
            mouse_buttons = static_cast<uint8_t>(event.type == SDL_MOUSEBUTTONDOWN ? mouse_buttons | bit
                                                                                  : mouse_buttons & ~bit);
            feed_mouse(machine, event.button.x, event.button.y);
            break;
        }
        case SDL_TEXTINPUT:
            if (!sdl_takes_text(static_cast<uint16_t>(SDL_GetModState()))) break;
            for (char32_t c : decode_utf8(event.text.text))
                if (auto key = typed_char_key(c)) machine.keyboard.put(*key);
            break;
        default:
            break;
    }
}

void SdlHost::Parts::window_event(const SDL_WindowEvent& event, machine::Machine& machine) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            close(machine);
            return;
        case SDL_WINDOWEVENT_RESIZED:
            // A size this host never asked for is the user's.
            if (!full_screen && !sizes_asked.contains({event.data1, event.data2})) user_sized = true;
            break;
        default:
            break;
    }
    must_present = true;
}

void SdlHost::Parts::switch_full_screen() {
    const bool wanted = !full_screen;
    if (SDL_SetWindowFullscreen(window.get(), wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    full_screen = wanted;
    must_present = true;
    // Back in a window: the size for the picture shown now, which may not be
    // the one the full screen was taken over.
    if (!full_screen && !user_sized && shown.width > 0 && shown.height > 0) size_window_for(shown.width, shown.height);
}

void SdlHost::Parts::close(machine::Machine& machine) {
    if (closed) return;
    closed = true;
    SDL_HideWindow(window.get());
    machine.keyboard.put(esc_key);
}

// The pointer over the picture last shown, in that picture's pixels.
void SdlHost::Parts::feed_mouse(machine::Machine& machine, int x, int y) {
    if (shown.width <= 0 || shown.height <= 0 || !renderer) return;
    WindowGeometry geometry;
    SDL_GetWindowSize(window.get(), &geometry.window_width, &geometry.window_height);
    SDL_GetRendererOutputSize(renderer.get(), &geometry.output_width, &geometry.output_height);
    const PicturePoint at = window_to_picture(x, y, geometry, shown.width, shown.height);
    machine.mouse_event(at.x, at.y, mouse_buttons);
}

// A new picture size: a texture of that size, and, until the user sizes the
// window or takes the full screen, the window at the largest whole scale that
// fits the screen.
bool SdlHost::Parts::fit_to(const machine::RgbImage& picture) {
    texture.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                    picture.width, picture.height));
    if (!texture) return false;
    if (!user_sized && !full_screen) size_window_for(picture.width, picture.height);
    return true;
}

// The window at the largest whole scale of the picture that fits the screen.
void SdlHost::Parts::size_window_for(int width, int height) {
    SDL_Rect usable{0, 0, width, height};
    int display = SDL_GetWindowDisplayIndex(window.get());
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, width, height};
    // Leave room for the window's frame.
    int scale = whole_scale(width, height, usable.w * 9 / 10, usable.h * 9 / 10);
    sizes_asked.insert({width * scale, height * scale});
    SDL_SetWindowSize(window.get(), width * scale, height * scale);
}

void SdlHost::Parts::present(machine::Machine& machine, bool due_now) {
    if (closed) return;
    auto now = Clock::now();
    if (!due_now && now < next_present) return;
    machine::RgbImage picture = machine.render();
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != std::size_t(picture.width) * std::size_t(picture.height) * 3)
        return;
    bool same_size = picture.width == shown.width && picture.height == shown.height;
    if (same_size && !must_present && picture.rgb == shown.rgb) return;
    next_present = now + present_interval;
    if ((!same_size || !texture) && !fit_to(picture)) return;
    SDL_UpdateTexture(texture.get(), nullptr, picture.rgb.data(), picture.width * 3);
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(renderer.get(), &output_width, &output_height);
    Rect place = letterbox(picture.width, picture.height, output_width, output_height);
    SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer.get());
    SDL_RenderCopy(renderer.get(), texture.get(), nullptr, &target);
    SDL_RenderPresent(renderer.get());
    shown = std::move(picture);
    must_present = false;
}

std::unique_ptr<SdlHost> SdlHost::open(const std::string& title, std::vector<machine::Key> script,
                                       std::string* error) {
    auto parts = std::make_unique<Parts>();
    if (!parts->library.start(error)) return nullptr;
    parts->can_type = !is_headless_driver(SDL_GetCurrentVideoDriver());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    parts->sizes_asked.insert({machine::video::text_image_width, machine::video::text_image_height});
    parts->window.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                         machine::video::text_image_width, machine::video::text_image_height,
                                         SDL_WINDOW_RESIZABLE));
    if (!parts->window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // A window nobody sees needs no graphics driver behind it.
    if (parts->can_type) parts->renderer.reset(SDL_CreateRenderer(parts->window.get(), -1, 0));
    if (!parts->renderer) parts->renderer.reset(SDL_CreateRenderer(parts->window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!parts->renderer) {
        if (error) *error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    if (sound_wanted()) parts->audio = std::make_unique<AudioOut>();
    parts->script = ScriptedKeys(std::move(script));
    SDL_StartTextInput();
    return std::unique_ptr<SdlHost>(new SdlHost(std::move(parts)));
}

SdlHost::SdlHost(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

SdlHost::~SdlHost() = default;

void SdlHost::type_ahead(machine::Machine& machine) { parts_->script.type_ahead(machine); }

void SdlHost::refresh(machine::Machine& machine) {
    parts_->pump_events(machine);
    parts_->present(machine, false);
}

void SdlHost::wait_for_input(machine::Machine& machine, std::chrono::milliseconds timeout) {
    parts_->pump_events(machine);
    if (machine.keyboard.empty()) parts_->script.type_one(machine);
    // The last picture drawn before a wait is always shown.
    parts_->present(machine, true);
    if (!machine.keyboard.empty() || timeout.count() <= 0) return;
    SDL_Event event;
    auto wait = std::min<std::chrono::milliseconds::rep>(timeout.count(), longest_wait.count());
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait))) {
        parts_->handle(event, machine);
        parts_->pump_events(machine);
    }
}

void SdlHost::key_starved(machine::Machine& machine) {
    if (parts_->script.type_one(machine)) return;
    // Nobody can type into a closed window or one that is never shown.
    if (parts_->closed || !parts_->can_type) machine.keyboard.put(esc_key);
}

void SdlHost::play_tone(const machine::Tone& tone) {
    if (parts_->audio) parts_->audio->play(tone);
}

std::string SdlHost::driver() const {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

bool SdlHost::closed() const { return parts_->closed; }

}  // namespace host
