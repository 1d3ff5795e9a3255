#pragma once
// Runs a program inside the test process with a flavour and a quiet host, so that a test
// can look at the runtime's tables afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "dos/dos_flavour.h"
#include "present/presenter.h"

class RecordingHost : public HostServices {
public:
    void write_stdout(std::string const& text) override { out += text; }
    void wait_for_key(StopSource const&) override { ++waits; }
    std::string out;
    int waits = 0;
};

enum class RunEnd { normal, run_error, load_error, abort };

// The Windows flavour's traits over the DOS text back end: a stand-in for the Windows
// flavour until its own back end exists. Its kind and traits agree.
class WindowsStandIn : public DosFlavour {
public:
    [[nodiscard]] FlavourKind kind() const override { return FlavourKind::windows; }
    [[nodiscard]] FlavourTraits const& traits() const override { return windows_traits; }
};

struct InProcess {
    explicit InProcess(FlavourKind kind = FlavourKind::dos);
    ~InProcess();

    // Assembles the listing (kqasm) or takes the bytes, writes them to a temp file and loads.
    // Returns false when the load failed (end/number tell why).
    bool load_listing(std::string const& listing);
    bool load_bytes(std::vector<uint8_t> const& bytes);
    // Writes a second program for CHAIN and returns its path.
    std::string write_listing(std::string const& listing, std::string const& name);
    // Runs execute(0); catches what ends the run.
    RunEnd run();
    // Both, for the common case.
    RunEnd run_listing(std::string const& listing);

    [[nodiscard]] FlavourKind kind() const { return flavour->kind(); }

    Runtime rt;
    RecordingHost host;
    std::unique_ptr<DosFlavour> flavour;  // the DOS flavour or the Windows stand-in
    DosFlavour& dos;
    std::string dir;
    RunEnd end = RunEnd::normal;
    unsigned number = 0;    // the error number
    unsigned position = 0;  // runpoint of a run-time error
    std::string note;       // what an aborted run says on standard error

    // Readers of the program model.
    [[nodiscard]] int16_t intvar(int n) const { return rt.runtimeintvars.at(n); }
    [[nodiscard]] int32_t longvar(int n) const { return rt.runtimelongvars.at(n); }
    [[nodiscard]] float singlevar(int n) const { return rt.runtimedvars.at(n); }
    [[nodiscard]] std::string stringvar(int n);
    [[nodiscard]] std::string stringelem(uint32_t offset);
};

// The four ways a test runs a program whose results must not depend on the way: both
// flavours, each with the statement plans and decoded blocks and on the byte path alone.
struct RunWay {
    char const* name;
    FlavourKind flavour;
    bool decoding;
};
inline constexpr RunWay run_ways[] = {{"dos, decoded", FlavourKind::dos, true},
                                      {"dos, byte path", FlavourKind::dos, false},
                                      {"windows, decoded", FlavourKind::windows, true},
                                      {"windows, byte path", FlavourKind::windows, false}};

// A presenter that keeps the graphics screen as it is when the program waits for input that
// cannot come (the run then ends), such as a cursor shown only while a key is awaited.
class SnapshotAtWait : public Presenter {
public:
    explicit SnapshotAtWait(Framebuffer const& screen, Framebuffer& shot) : m_screen(screen), m_shot(shot) {}
    bool wait_input(TextScreen const&, InputQueue&, int) override {
        m_shot = m_screen;
        return false;
    }

private:
    Framebuffer const& m_screen;
    Framebuffer& m_shot;
};
