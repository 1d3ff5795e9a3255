// Loads arbitrary bytes as a program image (after the 19697-byte prefix, which the loader
// does not interpret) and runs it for a bounded number of statements in each combination of
// the fast paths (statement plans and decoded blocks on or off, stores over old chains on or
// off), the byte path with plain stores being the reference. Any crash, sanitizer report or
// hang is a finding, and so is any difference between a run's end and final state and the
// reference's: every fast path, present and future, alone and beside the others, is fuzzed
// against the byte path it must equal. Errors the program causes are expected outcomes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// How a run ended and what it left.
struct FinalState {
    int end = 0;  // 0 normal, 1 load error, 2 run-time error, 3 stopped
    unsigned number = 0;
    unsigned position = 0;
    std::vector<int16_t> ints;
    std::vector<int32_t> longs;
    std::vector<uint32_t> singles;  // as bits: a NaN equals itself
    std::vector<uint8_t> descriptors, temporaries, texts, arrays;
    uint32_t firstemptyblock = 0;
    bool operator==(FinalState const&) const = default;
};

struct Way {
    char const* name;
    bool decoding;  // rt.exprcache.decoding
    bool in_place;  // rt.rewrite_in_place
};
constexpr Way reference_way{"byte path, plain stores", false, false};
constexpr Way other_ways[] = {{"byte path", false, true}, {"plans", true, true}, {"plans, plain stores", true, false}};

FinalState run_once(Way const& way) {
    Runtime rt;
    QuietHost host;
    DosFlavour dos;
    bind_flavour(rt, dos);
    rt.host = &host;
    rt.poll_budget = 5000;
    rt.sandboxed = true;
    FinalState s;
    try {
        readrt(rt, image_path(), 0);
        rt.exprcache.decoding = way.decoding;
        rt.rewrite_in_place = way.in_place;
        execute(rt, 0);
    } catch (LoadError const& e) {
        s.end = 1;
        s.number = e.number;
    } catch (RunError const& e) {
        s.end = 2;
        s.number = e.number;
        s.position = e.position;
    } catch (RunAbort const& e) {
        s.end = 3;
        s.number = static_cast<unsigned>(e.exit_code);
    }
    dos.cleanup(rt);
    s.ints = rt.runtimeintvars;
    s.longs = rt.runtimelongvars;
    for (float f : rt.runtimedvars) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        s.singles.push_back(bits);
    }
    s.descriptors = rt.svindex;
    s.temporaries = rt.ssvindex;
    s.texts = rt.svdata;
    s.arrays = rt.freespace;
    s.firstemptyblock = rt.firstemptyblock;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size) {
    std::vector<uint8_t> file(image_prefix_size, 0);
    file.insert(file.end(), data, data + size);
    std::FILE* f = std::fopen(image_path().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    FinalState const reference = run_once(reference_way);
    for (Way const& way : other_ways) {
        FinalState const fast = run_once(way);
        if (fast == reference) continue;
        std::fprintf(stderr, "%s and %s differ: end %d/%d, number %u/%u, position %u/%u\n", way.name,
                     reference_way.name, fast.end, reference.end, fast.number, reference.number, fast.position,
                     reference.position);
        std::abort();
    }
    return 0;
}
