#pragma once
// The sound device behind SOUND: a square-wave tone generator. The core keeps the timing
// (when a note ends, how long SOUND waits); a device only makes the noise, so a run without
// one behaves the same, silently.
#include <functional>
#include <memory>

class ToneDevice {
public:
    virtual ~ToneDevice() = default;
    // Queues a tone of `hertz` (0: silence) lasting `seconds` after what is already queued.
    virtual void play(double hertz, double seconds) = 0;
    // Waits (at most `max_seconds`) until everything queued has been heard.
    virtual void drain(double max_seconds) = 0;
};

// Opens the device; returns null when there is no sound device.
using ToneFactory = std::function<std::unique_ptr<ToneDevice>()>;

// A device that makes no noise: the timing of SOUND stays the core's.
class NullTone : public ToneDevice {
public:
    void play(double, double) override {}
    void drain(double) override {}
};
