#include "dos/sound/sdl_tone.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int sample_rate = 44100;
constexpr int16_t amplitude = 6000;  // about a fifth of full scale: a speaker, not an alarm

class SdlTone final : public ToneDevice {
public:
    explicit SdlTone(SDL_AudioDeviceID device) : m_device(device) {}
    ~SdlTone() override {
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
        SDL_QueueAudio(m_device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
        SDL_PauseAudioDevice(m_device, 0);
    }

    void drain(double max_seconds) override {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
        while (SDL_GetQueuedAudioSize(m_device) > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SDL_ClearQueuedAudio(m_device);
    }

private:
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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlTone>(device);
}

}  // namespace

ToneFactory sdl_tone_factory() { return open_tone; }
