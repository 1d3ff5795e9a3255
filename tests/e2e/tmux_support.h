#pragma once
// A tmux server of a test's own, with one 80 x 25 pane running a command: keys are sent to
// the pane and the drawn screen is read back from it, colours included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

inline std::string shell_output(std::string const& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf;
        std::size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        pclose(p);
    }
    return out;
}

class Tmux {
public:
    // One tmux server per pane, named after the test and numbered, so that panes never see
    // each other, not even one started while the server before it is still going away.
    explicit Tmux(std::string const& command)
        : m_socket("kqconsole" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(++s_count)) {
        run("new-session -d -x 80 -y 25 \"" + command + "\"");
    }
    ~Tmux() { run("kill-server"); }

    void run(std::string const& args) const {
        std::string cmd = "tmux -L " + m_socket + " -f /dev/null " + args + " >/dev/null 2>&1";
        (void)!std::system(cmd.c_str());
    }
    // escapes: with the colour sequences.
    [[nodiscard]] std::string capture(bool escapes = false) const {
        return shell_output("tmux -L " + m_socket + " capture-pane -p" + (escapes ? " -e" : "") + " 2>/dev/null");
    }
    // A value of the pane in tmux's format language ("#{pane_pid}", "#{alternate_on}").
    [[nodiscard]] std::string display(std::string const& format) const {
        std::string v = shell_output("tmux -L " + m_socket + " display -p '" + format + "' 2>/dev/null");
        while (!v.empty() && v.back() == '\n') v.pop_back();
        return v;
    }
    // Waits until the pane holds `count` copies of `text`.
    std::string wait_for_count(std::string const& text, std::size_t count) const {
        std::string pane;
        for (int i = 0; i < 100; ++i) {
            pane = capture();
            std::size_t n = 0;
            for (std::size_t at = pane.find(text); at != std::string::npos; at = pane.find(text, at + 1)) ++n;
            if (n >= count) return pane;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return pane;
    }
    // Waits until the pane shows `text` (at most a few seconds) and returns the pane.
    std::string wait_for(std::string const& text, bool escapes = false) const {
        std::string pane;
        for (int i = 0; i < 100; ++i) {
            pane = capture(escapes);
            if (pane.find(text) != std::string::npos) return pane;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return pane;
    }

private:
    static inline int s_count = 0;
    std::string m_socket;
};

inline bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }
