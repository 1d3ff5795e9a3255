#include "tests/support/in_process.h"

#include <filesystem>
#include <fstream>

#include "core/files/files.h"
#include "core/image/loader.h"
#include "core/interp/execute.h"
#include "core/interp/run_error.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"
#include "tests/support/test_support.h"
#include "tools/lib/kqasm.h"

InProcess::InProcess(FlavourKind kind)
    : flavour(kind == FlavourKind::windows ? std::make_unique<WindowsStandIn>() : std::make_unique<DosFlavour>()),
      dos(*flavour) {
    bind_flavour(rt, dos);
    rt.host = &host;
    dir = make_temp_dir();
    // C: is the test's own directory, so programs name their files as DOS programs do.
    configure_drives(rt, {{'C', dir}});
}

InProcess::~InProcess() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

bool InProcess::load_bytes(std::vector<uint8_t> const& bytes) {
    std::string path = dir + "/PROG.EXE";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        readrt(rt, path, 0);
    } catch (LoadError const& e) {
        end = RunEnd::load_error;
        number = e.number;
        return false;
    }
    return true;
}

bool InProcess::load_listing(std::string const& listing) { return load_bytes(kqasm::assemble(listing)); }

std::string InProcess::write_listing(std::string const& listing, std::string const& name) {
    return write_program(listing, dir, name);
}

RunEnd InProcess::run() {
    try {
        execute(rt, 0);
        end = RunEnd::normal;
    } catch (RunError const& e) {
        end = RunEnd::run_error;
        number = e.number;
        position = e.position;
    } catch (LoadError const& e) {
        end = RunEnd::load_error;
        number = e.number;
    } catch (RunAbort const& e) {
        end = RunEnd::abort;
        number = static_cast<unsigned>(e.exit_code);
        note = e.note;
    }
    return end;
}

RunEnd InProcess::run_listing(std::string const& listing) {
    if (!load_listing(listing)) return end;
    return run();
}

std::string InProcess::stringvar(int n) {
    Text t;
    read_string_var(rt, static_cast<uint16_t>(n), t, 516);
    return std::string(reinterpret_cast<char const*>(t.chars), t.len);
}

std::string InProcess::stringelem(uint32_t offset) {
    Text t;
    read_string_elem(rt, offset, t);
    return std::string(reinterpret_cast<char const*>(t.chars), t.len);
}
