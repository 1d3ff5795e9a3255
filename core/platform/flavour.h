#pragma once
// What differs between the DOS-flavoured and the Windows-flavoured run-time. The core calls
// these operations; dos/ (and later win/) implement them, and tests may supply fakes. Both
// flavours are compiled into every build; the program or the test picks one at start-up.
#include <cstdint>
#include <string>

struct Runtime;

enum class FlavourKind : uint8_t { dos, windows };

class Flavour {
public:
    virtual ~Flavour() = default;
    [[nodiscard]] virtual FlavourKind kind() const = 0;

    // Start-up failure (kqerror): DOS prints "Error #<n>" and a line break on standard output.
    virtual void kqerror(Runtime& rt, unsigned number) = 0;
    // Untrapped run-time error report, before cleanup and exit.
    virtual void report_runtime_error(Runtime& rt, unsigned number, unsigned position) = 0;
    // Ends queued sound, closes every file, releases the screen. Safe to call more than once.
    virtual void cleanup(Runtime& rt) = 0;
};
