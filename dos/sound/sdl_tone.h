#pragma once
// The sound device of dkqrun: a square-wave tone generator on the host's audio output.
#include "core/platform/tone_device.h"

// A factory that opens the default audio device on first use (null when there is none).
[[nodiscard]] ToneFactory sdl_tone_factory();
