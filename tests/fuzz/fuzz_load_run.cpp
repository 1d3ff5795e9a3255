// Loads arbitrary bytes as a program image (after the 19697-byte prefix, which the loader
// does not interpret) and runs it for a bounded number of jumps. Any crash, sanitizer
// report or hang is a finding; errors the program causes are expected outcomes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/image/loader.h"
#include "core/interp/execute.h"
#include "core/interp/run_error.h"
#include "core/runtime.h"
#include "dos/dos_flavour.h"

namespace {

class QuietHost : public HostServices {
public:
    void write_stdout(std::string const&) override {}
    void wait_for_key(StopSource const&) override {}
};

std::string image_path() {
    static std::string path = "/tmp/kq-fuzz-" + std::to_string(getpid()) + ".exe";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size) {
    std::vector<uint8_t> file(image_prefix_size, 0);
    file.insert(file.end(), data, data + size);
    std::FILE* f = std::fopen(image_path().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    Runtime rt;
    QuietHost host;
    DosFlavour dos;
    bind_flavour(rt, dos);
    rt.host = &host;
    rt.poll_budget = 5000;
    rt.sandboxed = true;
    try {
        readrt(rt, image_path(), 0);
        execute(rt, 0);
    } catch (LoadError const&) {
    } catch (RunError const&) {
    } catch (RunAbort const&) {
    }
    dos.cleanup(rt);
    return 0;
}
