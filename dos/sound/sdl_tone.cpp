#include "dos/sound/sdl_tone.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int sample_rate = 44100;
constexpr int16_t amplitude = 6000;  // about a fifth of full scale: a speaker, not an alarm

// The few SDL audio calls SOUND needs, looked up when the first SOUND runs. Linking SDL2
// would load it and its fifty-odd libraries at every start (about 9 ms), for programs that
// mostly never make a sound.
struct SdlAudio {
    decltype(&SDL_InitSubSystem) init = nullptr;
    decltype(&SDL_QuitSubSystem) quit = nullptr;
    decltype(&SDL_OpenAudioDevice) open = nullptr;
    decltype(&SDL_CloseAudioDevice) close = nullptr;
    decltype(&SDL_QueueAudio) queue = nullptr;
    decltype(&SDL_GetQueuedAudioSize) queued = nullptr;
    decltype(&SDL_ClearQueuedAudio) clear = nullptr;
    decltype(&SDL_PauseAudioDevice) pause = nullptr;

    // The library stays loaded once opened: SDL may leave threads of its audio drivers
    // behind, and unloading code they run would crash the process at exit.
    bool load() {
        void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return false;
        return find(lib, init, "SDL_InitSubSystem") && find(lib, quit, "SDL_QuitSubSystem") &&
               find(lib, open, "SDL_OpenAudioDevice") && find(lib, close, "SDL_CloseAudioDevice") &&
               find(lib, queue, "SDL_QueueAudio") && find(lib, queued, "SDL_GetQueuedAudioSize") &&
               find(lib, clear, "SDL_ClearQueuedAudio") && find(lib, pause, "SDL_PauseAudioDevice");
    }

private:
    template <typename F>
    static bool find(void* lib, F& f, char const* name) {
        f = reinterpret_cast<F>(dlsym(lib, name));
        return f != nullptr;
    }
};

class SdlTone final : public ToneDevice {
public:
    SdlTone(SdlAudio const& sdl, SDL_AudioDeviceID device) : m_sdl(sdl), m_device(device) {}
    ~SdlTone() override {
        m_sdl.close(m_device);
        m_sdl.quit(SDL_INIT_AUDIO);
    }
    SdlTone(SdlTone const&) = delete;
    SdlTone& operator=(SdlTone const&) = delete;

    void play(double hertz, double seconds) override {
        auto count = static_cast<std::size_t>(std::max(0.0, seconds) * sample_rate);
        std::vector<int16_t> samples(count, 0);
        if (hertz > 0 && hertz < sample_rate / 2.0) {
            // The phase runs on across notes, so that back-to-back notes join without a click.
            double step = hertz / sample_rate;
            for (auto& s : samples) {
                s = m_phase < 0.5 ? amplitude : static_cast<int16_t>(-amplitude);
                m_phase += step;
                if (m_phase >= 1.0) m_phase -= 1.0;
            }
        }
        m_sdl.queue(m_device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
        m_sdl.pause(m_device, 0);
    }

    void drain(double max_seconds) override {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
        while (m_sdl.queued(m_device) > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_sdl.clear(m_device);
    }

private:
    SdlAudio m_sdl;
    SDL_AudioDeviceID m_device;
    double m_phase = 0;
};

// The audio libraries under SDL report a missing sound card on standard error; a machine
// without one is normal here (SOUND is then silent), so their talk is kept off the
// program's standard error while the device is opened.
class QuietStderr {
public:
    QuietStderr() : m_saved(dup(STDERR_FILENO)) {
        int null_fd = open("/dev/null", O_WRONLY);
        if (m_saved >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
        if (null_fd >= 0) close(null_fd);
    }
    ~QuietStderr() {
        if (m_saved < 0) return;
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    QuietStderr(QuietStderr const&) = delete;
    QuietStderr& operator=(QuietStderr const&) = delete;

private:
    int m_saved;
};

std::unique_ptr<ToneDevice> open_tone() {
    QuietStderr quiet;
    SdlAudio sdl;
    if (!sdl.load() || sdl.init(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = sdl.open(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        sdl.quit(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlTone>(sdl, device);
}

}  // namespace

ToneFactory sdl_tone_factory() { return open_tone; }
