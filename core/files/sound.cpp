// SOUND: one note at a time, timed in BIOS timer ticks on the monotonic clock. A SOUND waits
// for the note before it; the run ends only after the last note. The tone device, when there
// is one, only makes the noise: the timing is the same without it.
#include <algorithm>
#include <chrono>

#include "core/files/files.h"
#include "core/interp/attention.h"
#include "core/interp/evaluate.h"
#include "core/runtime.h"

namespace {

constexpr double ticks_per_second = 1193180.0 / 65536.0;
// The speaker's timer divides 1193180 Hz by a 16-bit divisor: lower notes cannot be made.
constexpr int lowest_frequency = 19;

double elapsed_ticks(Runtime const& rt) {
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - rt.soundstart;
    return d.count() * ticks_per_second;
}

// Sleeps until the note playing ends; a stop cuts the sleep short (then true).
bool pause_until_note_ends(Runtime& rt) {
    double left = (rt.soundtotal - elapsed_ticks(rt)) / ticks_per_second;
    if (left <= 0) return *rt.attention != 0;
    return sleep_or_stop(stop_source(rt), std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::duration<double>(left)));
}

ToneDevice* device(Runtime& rt) {
    if (rt.sound_disabled) return nullptr;
    if (!rt.tone_tried) {
        rt.tone_tried = true;
        if (rt.tone_factory) rt.tone = rt.tone_factory();
    }
    return rt.tone.get();
}

}  // namespace

void configure_sound(Runtime& rt, ToneFactory factory, bool disabled) {
    rt.tone_factory = std::move(factory);
    rt.sound_disabled = disabled;
    rt.tone.reset();
    rt.tone_tried = false;
}

void soundcheck(Runtime& rt) {
    if (rt.soundtotal > 0 && elapsed_ticks(rt) >= rt.soundtotal) rt.soundtotal = 0;
}

void rtsound(Runtime& rt, int16_t frequency, int16_t duration) {
    for (soundcheck(rt); rt.soundtotal > 0; soundcheck(rt))
        if (pause_until_note_ends(rt)) handle_attention(rt);
    // A duration of 0 or below plays nothing (the speaker would never be switched off). A
    // sandboxed run (arbitrary bytes) must not sit in hour-long notes.
    if (duration <= 0 || rt.sandboxed) return;
    ToneDevice* d = device(rt);  // opened first: opening can take a while
    rt.soundstart = std::chrono::steady_clock::now();
    rt.soundtotal = duration;
    if (d != nullptr) d->play(frequency >= lowest_frequency ? frequency : 0, duration / ticks_per_second);
}

void rtsound_stmt(Runtime& rt, uint8_t opcode) {
    int16_t frequency = eval_int(rt, opcode);
    int16_t duration = eval_int(rt, opcode);
    rtsound(rt, frequency, duration);
}

void sound_finish(Runtime& rt) {
    // A run stopped from outside (Ctrl-Break, SIGTERM, time limit) does not wait for music.
    for (soundcheck(rt); rt.soundtotal > 0; soundcheck(rt))
        if (pause_until_note_ends(rt)) break;
    rt.soundtotal = 0;
    if (rt.tone) rt.tone->drain(*rt.attention == 0 ? 0.5 : 0.0);
    rt.tone.reset();
    rt.tone_tried = false;
}
