#pragma once
// A virtual X server for the window tests, started by the test itself on a display number
// the server picks (so that tests running at once never share one), and a few looks at its
// windows through Xlib: find a process's window, read its pixels, close it as the close
// button does. Nothing here waits without a deadline.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class Xvfb {
public:
    Xvfb() = default;
    ~Xvfb();
    Xvfb(Xvfb const&) = delete;
    Xvfb& operator=(Xvfb const&) = delete;

    // Starts the server with one 1280 x 1024 screen; false with the reason in `error` when
    // it does not come up within a few seconds.
    bool start(std::string& error);
    [[nodiscard]] std::string const& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

struct XPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB
    [[nodiscard]] uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

// Xlib calls on one display; all return 0 / false when the server cannot be reached.
class XClient {
public:
    explicit XClient(std::string const& display);
    ~XClient();
    XClient(XClient const&) = delete;
    XClient& operator=(XClient const&) = delete;

    [[nodiscard]] bool connected() const { return m_display != nullptr; }
    // The mapped top-level window of process `pid` (its _NET_WM_PID), waiting up to
    // `timeout_ms`; 0 when none appears.
    [[nodiscard]] unsigned long wait_window_of(pid_t pid, int timeout_ms);
    // The window's size and contents as the server holds them.
    [[nodiscard]] XPixels pixels(unsigned long window);
    // The close button: the window manager's WM_DELETE_WINDOW message.
    void close(unsigned long window);
    // Gives the window the keyboard focus, so that typed keys reach it.
    void focus(unsigned long window);

private:
    void* m_display = nullptr;
};

// The SDL and X11 libraries a window loads keep a few hundred bytes they never free (input
// method and D-Bus state); a sanitizer build must not count them as the run-time's leaks.
// window_leak_env() is the environment a window-opening dkqrun needs for that; the guard
// stops leak tracking on this thread while an in-process window lives.
[[nodiscard]] std::vector<std::string> window_leak_env();
class LibraryLeaksIgnored {
public:
    LibraryLeaksIgnored();
    ~LibraryLeaksIgnored();
    LibraryLeaksIgnored(LibraryLeaksIgnored const&) = delete;
    LibraryLeaksIgnored& operator=(LibraryLeaksIgnored const&) = delete;
};

// Runs xdotool with the arguments on the display; its exit code (-1 when it cannot start).
int run_xdotool(std::string const& display, std::vector<std::string> const& args);
