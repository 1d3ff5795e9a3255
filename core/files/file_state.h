#pragma once
// The file table (ten file control blocks and the current file of PRINT # and INPUT #), the
// drive mapping, the DIR$ search and the sound state.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/files/dos_paths.h"
#include "core/platform/stop_wait.h"
#include "core/platform/tone_device.h"

struct Runtime;

// One FIELD entry of a random file: ties bytes fieldstart .. fieldend of the record buffer to
// a string variable (fieldtype 2) or a string array element (fieldtype 5).
struct fieldlayout {
    int16_t fieldtype = 0;    // 0: entry not in use
    int16_t fieldstart = 0;
    int16_t fieldend = 0;
    int32_t fieldnumber = 0;  // tag 2: variable number; tag 5: element offset from apointer
    int16_t sarnumber = 0;    // tag 2: variable number; tag 5: array slot
};

// How the stream was used last, so that a read after a write (and the reverse) on an
// update stream is separated by the seek the C library requires.
enum class StreamUse : uint8_t { none, reading, writing };

// The access mode (opentype) of an entry that is a COM channel.
inline constexpr int16_t com_channel_mode = 6;

struct fcblayout {
    static constexpr int fields = 128;

    std::FILE* filenumber = nullptr;
    int16_t opentype = 0;    // access mode; 0 in an entry never used
    int16_t usernumber = 0;  // the program's file number; 0 marks a free entry
    int16_t fcurrentcol = 1; // PRINT # output column, 1-based
    int16_t eofstatus = 0;
    uint8_t flastchar = 26;  // one character of look-ahead; 26 means empty
    int32_t flength = 0;     // record length (random files) or receive-buffer size (COM)
    int16_t fieldcount = 0;
    int32_t fieldpos = 0;
    // Serial channel settings; kept in the record for the COM channel code.
    uint32_t fspeed = 0;
    int16_t fparity = 0, fdata = 0, fstop = 0, fcomnumber = 0, fdtr = 0, frts = 0;
    uint16_t comstat = 0, fin = 0, fout = 0;
    std::vector<fieldlayout> myfields;  // random files: 128 entries
    std::vector<uint8_t> fbuffer;       // random files: the record buffer (flength bytes)
    uint16_t flinecontrol = 0;

    StreamUse lastuse = StreamUse::none;
    std::vector<char> iobuffer;  // random and binary files: the stream's buffer

    // Sequential files keep their own buffer, so that the byte loops of PRINT # and LINE
    // INPUT # run on plain pointers: output holds textlen bytes not yet written; input holds
    // bytes textpos .. textlen - 1 not yet taken. textend: the stream has reached its end.
    std::vector<uint8_t> textbuf;
    std::size_t textpos = 0, textlen = 0;
    bool textend = false;
    bool to_console = false;  // CON for output: the text goes to the screen
    // A pipe, terminal or socket: reads take what has arrived, and every wait for the other
    // end ends on a stop (of this source).
    bool waits = false;
    StopSource stop;
    Runtime* keyboard = nullptr;  // CON for input: lines come from this run's keyboard
    std::string dosname;      // as the program opened it, for the report of a failed write
};

// A private directory that is C: for a sandboxed run (the fuzz target), removed with the
// runtime, so that whatever a program writes, kills or creates stays inside it.
struct SandboxDir {
    std::string path;
    SandboxDir() = default;
    SandboxDir(SandboxDir const&) = delete;
    SandboxDir& operator=(SandboxDir const&) = delete;
    ~SandboxDir();
};

struct FileState {
    static constexpr int entries = 10;
    std::array<fcblayout, entries> fcbs{};
    int16_t maxfcb = 10;
    int16_t currentfile = 0;
    int16_t com1fcb[2] = {255, 255};

    // Writes that failed unseen by the program (not trapped, or in the last CLOSE of a run,
    // or the run-time's own output such as a screen dump): the file and the host's reason,
    // for standard error once the run has ended, and the exit code that a run that itself
    // ended well gets instead of 0.
    std::vector<std::string> write_failures;
    int write_failure_exit = 0;

    DosDrives drives;
    SandboxDir sandbox;

    // DIR$: one search for the whole program, taken as a snapshot of the directory when the
    // search starts and walked by later DIR$ calls without a pattern.
    int16_t attr = 0;
    std::vector<DosDirEntry> dirsearch;
    std::size_t dirsearchnext = 0;

    // SOUND: the note playing, measured on the monotonic clock in BIOS timer ticks.
    int16_t soundtotal = 0;
    std::chrono::steady_clock::time_point soundstart{};
    bool sound_disabled = false;  // --no-sound: same timing, no device
    ToneFactory tone_factory;     // opens the sound device on the first SOUND
    std::unique_ptr<ToneDevice> tone;
    bool tone_tried = false;
};
