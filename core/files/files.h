#pragma once
// Files and the DOS file system: OPEN and CLOSE, sequential text I/O, random and binary
// records, directory statements, SHELL and SOUND. Statement handlers take the opcode and read
// their own operands; function handlers deliver into a FnResult.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/tone_device.h"

struct Runtime;
struct FnResult;
struct fcblayout;

// Start-up configuration: --drive X=DIR mappings (C: is the current directory unless given).
// With confine, symbolic links may not lead out of a drive (--confine).
void configure_drives(Runtime& rt, std::vector<std::pair<char, std::string>> const& drives, bool confine = false);
// The sound device SOUND opens on first use; without one (or with disabled) SOUND is silent
// but keeps its timing.
void configure_sound(Runtime& rt, ToneFactory factory, bool disabled);

// End of a run: CLOSE of file number 0, and the wait for the last queued note. A write that
// fails there is noted in write_failures; nothing is raised.
void rtclose_all(Runtime& rt);
// Output of the run-time's own that could not be written (a screen dump): noted like a
// failed write, with exit code 74 for a run that ended well.
void note_output_failure(Runtime& rt, std::string failure);
void sound_finish(Runtime& rt);

// The DOS path of a drive's current directory ("C:\WORK"); drive 0 is A:, -1 the current drive.
[[nodiscard]] std::string dos_curdir(Runtime& rt, int drive = -1);

// Statement 252 with a string target: assigns the text and copies it into every record
// buffer field tied to the variable (tag 2: variable index; tag 5: array slot index and the
// element's descriptor offset sarraye).
void putsbuffer(Runtime& rt, uint8_t tag, uint16_t index, uint32_t sarraye, uint8_t const* chars, uint32_t len,
                uint8_t opcode);

// The host file a DOS file name stands for, found as OPEN finds it (drive mappings, 8.3
// aliases, the private directory of a sandboxed run); a device name gives /dev/null, a
// name no host file can carry gives "".
[[nodiscard]] std::string host_file_path(Runtime& rt, std::string const& dos_name);

// The entry whose usernumber is `number`, or null.
[[nodiscard]] fcblayout* find_fcb(Runtime& rt, int16_t number);

// Statement handlers.
void rtopen(Runtime& rt, uint8_t opcode);          // 229
void rtclose(Runtime& rt, uint8_t opcode);         // 231
void rtfprint_item(Runtime& rt, uint8_t opcode);   // 232, 234, 235
void rtfwrite_item(Runtime& rt, uint8_t opcode);   // 250, 251
void rtsetfile(Runtime& rt, uint8_t opcode);       // 236
void rtfinput(Runtime& rt, uint8_t opcode);        // 238
void rtflineinput(Runtime& rt, uint8_t opcode);    // 243
void rtfield(Runtime& rt, uint8_t opcode);         // 3, 4
void rtput(Runtime& rt, uint8_t opcode);           // 5, 6, 245
void rtget(Runtime& rt, uint8_t opcode);           // 7, 8, 244
void rtdirstuff(Runtime& rt, uint8_t opcode);      // 43, 44
void rtfilestuff(Runtime& rt, uint8_t opcode);     // 246, 247, 248
void rtshell(Runtime& rt, uint8_t opcode);         // 37
void rtsound_stmt(Runtime& rt, uint8_t opcode);    // 38

// SOUND with its operands read; the dispatcher-side timer check of the note playing.
void rtsound(Runtime& rt, int16_t frequency, int16_t duration);
void soundcheck(Runtime& rt);

// Function handlers.
void rtfeof(Runtime& rt, uint16_t code, FnResult& result);     // 18 EOF, 26 LOC
void rtfinputd(Runtime& rt, uint16_t code, FnResult& result);  // 115, 116 INPUT$
void rtfdir(Runtime& rt, uint16_t code, FnResult& result);     // 110, 111, 112 DIR$
