// Replays inputs of a fuzz target on the normal build, each under a wall-clock limit, so that
// a hang that the target's own statement budget does not bound (a loop or a wait without a
// poll point) is found: the input is named and the replay fails. Files named *.EXE are
// program files and lose their 19697-byte prefix first, as the fuzz corpus holds images.
//   kq_fuzz_replay [--seconds N] FILE|DIR...
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size);

namespace {

constexpr std::size_t program_prefix = 19697;
char g_current[4096];  // the input being run, for the watchdog's message

extern "C" void on_watchdog(int) {
    static char const head[] = "kq_fuzz_replay: no end within the time limit: ";
    ssize_t ignored = write(STDERR_FILENO, head, sizeof head - 1);
    ignored = write(STDERR_FILENO, g_current, std::strlen(g_current));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    _exit(1);
}

void collect(std::filesystem::path const& p, std::vector<std::filesystem::path>& out) {
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
        for (auto const& e : std::filesystem::directory_iterator(p, ec))
            if (e.is_regular_file()) out.push_back(e.path());
    } else {
        out.push_back(p);
    }
}

}  // namespace

int main(int argc, char** argv) {
    unsigned seconds = 10;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = static_cast<unsigned>(std::atoi(argv[++i]));
        else collect(argv[i], inputs);
    }
    std::signal(SIGALRM, on_watchdog);
    for (auto const& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t skip = path.extension() == ".EXE" && bytes.size() >= program_prefix ? program_prefix : 0;
        std::snprintf(g_current, sizeof g_current, "%s", path.c_str());
        alarm(seconds);
        LLVMFuzzerTestOneInput(bytes.data() + skip, bytes.size() - skip);
        alarm(0);
    }
    std::printf("kq_fuzz_replay: %zu inputs, each ended within %u s\n", inputs.size(), seconds);
    return 0;
}
