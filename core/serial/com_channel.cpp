// The COM channel statements and functions over the flavour's driver.
#include <algorithm>
#include <string_view>

#include "core/files/files.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/platform/flavour.h"
#include "core/runtime.h"
#include "core/serial/serial.h"
#include "core/store/values.h"

namespace {

int entry_of(Runtime& rt, fcblayout const& f) { return static_cast<int>(&f - rt.fcbs.data()); }

// Every flavour that carries COM channels has a driver; one without refuses every port as a
// port that cannot be started.
ComDriver* driver(Runtime& rt) { return rt.backend != nullptr ? rt.backend->comdriver() : nullptr; }

void store_settings(fcblayout& f, ComSettings const& s) {
    f.fspeed = s.fspeed;
    f.fparity = s.fparity;
    f.fdata = s.fdata;
    f.fstop = s.fstop;
    f.fdtr = s.fdtr;
    f.frts = s.frts;
}

ComSettings settings_of(fcblayout const& f) {
    return ComSettings{f.fspeed, f.fparity, f.fdata, f.fstop, f.fdtr, f.frts};
}

// getcomstat: a status kept by a read that ran dry is reported (once) before the port's own.
uint16_t getcomstat(Runtime& rt, fcblayout& f, ComDriver& d) {
    if (f.comstat != 0) {
        uint16_t saved = f.comstat;
        f.comstat = 0;
        return saved;
    }
    return d.portstatus(rt, entry_of(rt, f));
}

}  // namespace

void configure_serial(Runtime& rt, std::array<std::string, 4> const& devices, SerialLineOpener opener) {
    for (std::size_t k = 0; k < devices.size(); ++k) rt.serial.devices[k] = devices[k];
    rt.serial.opener = std::move(opener);
}

void open_com_channel(Runtime& rt, int entry, int port_digit, ComSettings const& settings, int16_t number,
                      int32_t length) {
    fcblayout& f = rt.fcbs[entry];
    f.eofstatus = 0;
    f.flastchar = 26;
    // A ring of no bytes cannot hold what arrives: refused as a buffer that cannot be had.
    if (length < 1) return displayrterror(rt, err::no_memory_for_buffer);
    ComDriver* d = driver(rt);
    if (d == nullptr) return displayrterror(rt, err::com_port_unavailable);
    f.fbuffer.assign(static_cast<std::size_t>(length), 0);
    store_settings(f, settings);
    f.fcomnumber = static_cast<int16_t>(port_digit - 1);
    f.fin = f.fout = 0;
    f.comstat = 0;
    // startcom reads the ring size from the entry.
    f.flength = length;
    if (unsigned error = d->startcom(rt, entry, 0)) {
        f.fbuffer.clear();
        f.fbuffer.shrink_to_fit();
        return displayrterror(rt, error);
    }
    f.filenumber = nullptr;
    f.usernumber = number;
    f.opentype = com_channel_mode;
    f.fieldcount = 0;
    f.fieldpos = 0;
    // Print zones count from the first column, as on every other output channel.
    f.fcurrentcol = 1;
}

void close_com_channel(Runtime& rt, fcblayout& f) {
    if (ComDriver* d = driver(rt)) d->stopcom(rt, entry_of(rt, f));
    f.fbuffer.clear();
    f.fbuffer.shrink_to_fit();
}

void com_write(Runtime& rt, fcblayout& f, uint8_t const* chars, std::size_t n) {
    if (ComDriver* d = driver(rt)) d->writecom(rt, entry_of(rt, f), chars, n);
}

int32_t com_loc(Runtime& rt, fcblayout& f) {
    ComDriver* d = driver(rt);
    return d != nullptr ? d->comloc(rt, entry_of(rt, f)) : 0;
}

void com_input(Runtime& rt, fcblayout& f, int32_t wanted, Text& out) {
    out.len = 0;
    ComDriver* d = driver(rt);
    if (d == nullptr || wanted <= 0) return;
    auto limit = static_cast<int32_t>(std::min<uint32_t>(rt.maxstringlen, Text::capacity));
    wanted = std::min(wanted, limit);
    out.len = d->cominput(rt, entry_of(rt, f), wanted, out.chars);
    // Ran dry before the count was reached: the status of that moment is kept for COMSTAT.
    if (static_cast<int32_t>(out.len) < wanted) f.comstat = getcomstat(rt, f, *d);
}

void rtsetcom(Runtime& rt, uint8_t opcode) {
    int16_t number = eval_int(rt, opcode);
    Text options;
    eval_string(rt, opcode, options);
    fcblayout* f = find_fcb(rt, number);
    if (f == nullptr) return displayrterror(rt, err::channel_not_open);
    if (f->opentype != com_channel_mode) return;
    ComSettings s = settings_of(*f);
    getcomdata(std::string_view(reinterpret_cast<char const*>(options.chars), options.len), s);
    store_settings(*f, s);
    // A line that refuses the new settings keeps the old ones; the program is not told.
    if (ComDriver* d = driver(rt)) (void)d->startcom(rt, entry_of(rt, *f), 1);
}

void rtfcomstat(Runtime& rt, uint16_t, FnResult& result) {
    auto number = to_int16(getdata_next(rt, nullptr));
    result.number = 0;
    fcblayout* f = find_fcb(rt, number);
    if (f == nullptr) return displayrterror(rt, err::channel_not_open);
    if (f->opentype != com_channel_mode) return;
    if (ComDriver* d = driver(rt)) result.number = getcomstat(rt, *f, *d);
}
