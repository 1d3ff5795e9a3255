/*
 * Gives window tests an X server of their own and the X calls they make on it. The server reports
 * its display number over a pipe, and the resulting display string is what the client object and
 * xdotool connect with. A test first waits for the window of a process; the id it gets back is
 * what the pixel, close and focus calls take. The server lives as long as its owning object, whose
 * destructor ends and reaps it. The leak helpers do nothing in builds without the address
 * sanitizer.
 */
#include "tests/support/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. That test sits on a
// nested line because a preprocessor without __has_feature could not parse the call.
#define KQ_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KQ_LEAK_CHECKED 1
#endif
#endif
#ifdef KQ_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Takes args by value, so the strings are writable and outlive the pointers in argv. posix_spawnp
// searches PATH, which lets callers pass bare program names.
pid_t spawn(std::vector<std::string> args, posix_spawn_file_actions_t* fa, char** env) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], fa, nullptr, argv.data(), env) != 0) return -1;
    return pid;
}

// Xlib reports errors through a handler that by default ends the process; a window that has
// just gone away is normal here.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

Xvfb::~Xvfb() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Gives the server about two seconds (100 waits of 20 ms) to end by itself after SIGTERM.
    for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // If the loop has already reaped the server, this call returns -1 and not 0, so SIGKILL is not
    // sent to a process id that may belong to someone else by now.
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
}

bool Xvfb::start(std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "cannot make a pipe for Xvfb";
        return false;
    }
    // The server writes the display number it chose to this pipe once it accepts clients.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The read end is closed before descriptor 3 is filled. If the pipe got descriptors 3 and 4,
    // the other order would put the write end on 3 and then close it again.
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // With -noreset the server does not reset itself when its last client disconnects, so
    // short-lived clients can come and go.
    m_pid = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                  &fa, environ);
    posix_spawn_file_actions_destroy(&fa);
    // While this process held a write end, read could not report end of file, and a server that
    // died early would go unnoticed until the deadline.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        error = "cannot start Xvfb (is the xvfb package installed?)";
        return false;
    }
    std::string number;
    auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits in slices of 100 ms, so the deadline is checked again even when nothing arrives.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[16];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;  // the server ended without naming a display
        number.append(buf, static_cast<std::size_t>(n));
        // The number may come in pieces, and the newline marks its end: "9" and then "9\n" give
        // display ":99".
        if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    // m_pid stays set on this failure, so the destructor still ends and reaps the server.
    if (number.empty()) {
        error = "Xvfb did not start within 10 seconds";
        return false;
    }
    m_display = ":" + number;
    return true;
}

XClient::XClient(std::string const& display) {
    // The handler belongs to the whole process, not to one display, and stays installed after this
    // object is gone.
    XSetErrorHandler(ignore_x_error);
    m_display = XOpenDisplay(display.c_str());
}

XClient::~XClient() {
    if (m_display) XCloseDisplay(static_cast<Display*>(m_display));
}

unsigned long XClient::wait_window_of(pid_t pid, int timeout_ms) {
    auto* d = static_cast<Display*>(m_display);
    if (d == nullptr) return 0;
    Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < until) {
        // Only the root's direct children are searched. A top-level window is found there as long
        // as no window manager has moved it into a frame.
        Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, left = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(d, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                       &left, &data) == Success &&
                    data != nullptr) {
                    // Xlib returns 32-bit property items as an array of long, even where long has
                    // 64 bits.
                    long value = *reinterpret_cast<long*>(data);
                    XFree(data);
                    XWindowAttributes wa;
                    // A window that exists but is not viewable yet is passed over and looked at
                    // again in the next round. Reading pixels and setting the focus both need a
                    // viewable window.
                    if (value == pid && XGetWindowAttributes(d, children[i], &wa) && wa.map_state == IsViewable) {
                        Window found = children[i];
                        XFree(children);
                        return found;
                    }
                }
            }
            if (children) XFree(children);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

XPixels XClient::pixels(unsigned long window) {
    XPixels out;
    auto* d = static_cast<Display*>(m_display);
    XWindowAttributes wa;
    if (d == nullptr || !XGetWindowAttributes(d, window, &wa)) return out;
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    // Sizes are set only once the image is in hand, so a failed read returns a picture of 0 x 0.
    out.width = wa.width;
    out.height = wa.height;
    out.rgb.reserve(static_cast<std::size_t>(wa.width) * wa.height);
    // Goes row by row from the top, the order XPixels::at indexes. The mask drops whatever lies
    // above the 24 colour bits.
    for (int y = 0; y < wa.height; ++y)
        for (int x = 0; x < wa.width; ++x) out.rgb.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

void XClient::close(unsigned long window) {
    auto* d = static_cast<Display*>(m_display);
    if (d == nullptr) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(d, window, False, NoEventMask, &e);
    // No reply is awaited here, so without the flush the message could stay in Xlib's output
    // buffer.
    XFlush(d);
}

void XClient::focus(unsigned long window) {
    auto* d = static_cast<Display*>(m_display);
    if (d == nullptr) return;
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    // Waits until the server has handled the request, so that keys sent next over another
    // connection, as xdotool does, find the focus in place.
    XSync(d, False);
}

int run_xdotool(std::string const& display, std::vector<std::string> const& args) {
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> env_s{"DISPLAY=" + display};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_s.emplace_back(*e);
    std::vector<char*> env;
    for (auto& e : env_s) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = spawn(all, &fa, env.data());
    posix_spawn_file_actions_destroy(&fa);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> window_leak_env() {
#ifdef KQ_LEAK_CHECKED
    // Given as RunOptions::env, this replaces an inherited ASAN_OPTIONS as a whole; its other
    // settings are not kept.
    return {"ASAN_OPTIONS=detect_leaks=0"};
#else
    return {};
#endif
}

LibraryLeaksIgnored::LibraryLeaksIgnored() {
#ifdef KQ_LEAK_CHECKED
    // Disabling is counted per thread, so guards may nest, but a guard must be destroyed on the
    // thread that made it.
    __lsan_disable();
#endif
}

LibraryLeaksIgnored::~LibraryLeaksIgnored() {
#ifdef KQ_LEAK_CHECKED
    __lsan_enable();
#endif
}
