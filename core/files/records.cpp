// Random-access records (FIELD, GET, PUT and the record-field assignment) and binary files
// (GET and PUT at byte positions).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/files/files.h"
#include "core/files/files_internal.h"
#include "core/interp/code_stream.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/interp/opcodes.h"
#include "core/store/arrays.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"

namespace {

using files::Target;

constexpr int16_t mode_random = 1, mode_binary = 4;

// Seeks to a byte offset; positions that are negative or beyond what the host can address
// leave the stream where it is, and the caller then moves no data.
bool seek_to(fcblayout& f, double offset) {
    if (!(offset >= 0) || offset > 9.0e18) return false;
    f.lastuse = StreamUse::none;  // the seek itself separates reads from writes
    return fseeko(f.filenumber, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// The element descriptor of a FIELD entry of tag 5, or -1 when its array has gone.
int64_t field_element(Runtime& rt, fieldlayout const& fl) {
    if (fl.sarnumber < 0 || fl.sarnumber >= static_cast<int>(rt.arrayindex.size())) return -1;
    arrayheader const& a = rt.arrayindex[fl.sarnumber];
    int64_t at = static_cast<int64_t>(a.apointer) + fl.fieldnumber;
    if (a.atype != tag::string_elem || at < 0 || at + 6 > static_cast<int64_t>(rt.freespace.size())) return -1;
    return at;
}

// Copies the field's bytes of the record buffer into its variable.
void assign_field(Runtime& rt, fcblayout const& f, fieldlayout const& fl) {
    int start = fl.fieldstart, width = fl.fieldend - fl.fieldstart + 1;
    if (width < 0 || start < 0 || start + width > static_cast<int>(f.fbuffer.size())) return;
    uint8_t const* bytes = f.fbuffer.data() + start;
    if (fl.fieldtype == tag::string_var) putstring(rt, static_cast<uint16_t>(fl.fieldnumber), bytes, width);
    else if (int64_t at = field_element(rt, fl); at >= 0) putastring(rt, static_cast<uint32_t>(at), bytes, width);
}

// The current length of a string variable or element, from its descriptor.
uint32_t current_length(Runtime& rt, uint8_t tag, uint16_t index, uint32_t sarraye) {
    if (tag == tag::string_var) {
        std::size_t at = static_cast<std::size_t>(index) * 6;
        if (index >= rt.svindexmax || at + 6 > rt.svindex.size()) return 0;
        return descriptor_length(&rt.svindex[at]);
    }
    if (sarraye + 6 > rt.freespace.size()) return 0;
    return descriptor_length(&rt.freespace[sarraye]);
}

// The byte offset of record p, for PUT and GET alike. In double: past 16 MiB a single no
// longer holds every offset, and PUT would write where GET of that record does not read,
// over the last bytes of the record before.
double record_offset(fcblayout const& f, double p) { return std::trunc(static_cast<double>(f.flength) * (p - 1)); }

// PUT's writes return false when the stream could not write (errno tells why); a seek to a
// position no file can have is no write failure, only the write is skipped.
bool put_record(fcblayout& f, double p) {
    if (p > 0 && !seek_to(f, record_offset(f, p))) return !ferror_unlocked(f.filenumber);
    files::prepare_write(f);
    return fwrite_unlocked(f.fbuffer.data(), 1, f.fbuffer.size(), f.filenumber) == f.fbuffer.size();
}

bool put_bytes(fcblayout& f, double p, Text const* data) {
    if (p > 0 && !seek_to(f, std::trunc(p) - 1)) return !ferror_unlocked(f.filenumber);
    if (data == nullptr) return true;
    files::prepare_write(f);
    return fwrite_unlocked(data->chars, 1, data->len, f.filenumber) == data->len;
}

void get_record(Runtime& rt, fcblayout& f, double p) {
    if (p > 0 && !seek_to(f, record_offset(f, p))) {
        f.eofstatus = 1;
        return;
    }
    files::prepare_read(f);
    f.eofstatus = 0;
    std::vector<uint8_t> work(f.fbuffer.size());
    std::size_t got = fread_unlocked(work.data(), 1, work.size(), f.filenumber);
    if (got < work.size()) {
        f.eofstatus = 1;
        clearerr_unlocked(f.filenumber);
        files::stop_if_cut_short(rt);
    }
    std::copy_n(work.begin(), got, f.fbuffer.begin());
    for (fieldlayout const& fl : f.myfields)
        if (fl.fieldtype == tag::string_var || fl.fieldtype == tag::string_elem) assign_field(rt, f, fl);
}

// Binary GET into a string: as many bytes as the target holds now.
void get_bytes(Runtime& rt, fcblayout& f, double p, Target const& t, uint32_t sarraye, uint32_t n) {
    if (p > 0 && !seek_to(f, std::trunc(p) - 1)) return;
    bool stored = t.tag == tag::string_var || t.tag == tag::string_elem;
    if (!stored && t.tag != tag::string_literal) return;
    std::vector<uint8_t> bytes(n);
    if (n > 0) {
        files::prepare_read(f);
        f.eofstatus = 0;
        std::size_t got = fread_unlocked(bytes.data(), 1, n, f.filenumber);
        if (got < n) {
            f.eofstatus = 1;
            clearerr_unlocked(f.filenumber);
            files::stop_if_cut_short(rt);
            bytes.resize(got);
        }
    }
    auto len = static_cast<uint32_t>(bytes.size());
    if (!stored) return;  // a literal target: the bytes are read and dropped
    if (t.tag == tag::string_var) putstring(rt, t.index, bytes.data(), len);
    else putastring(rt, sarraye, bytes.data(), len);
}

}  // namespace

void rtfield(Runtime& rt, uint8_t opcode) {
    int16_t width = eval_int(rt, opcode);
    Target t = files::read_target(rt);
    uint32_t sarraye = 0;
    if (t.tag == tag::string_elem) sarraye = pointtoarrayelement(rt, t.tag, t.index);
    else if (t.tag != tag::string_var) files::skip_target(rt, t);

    fcblayout* f = find_fcb(rt, rt.currentfile);
    if (f == nullptr) return displayrterror(rt, err::file_not_open);
    if (f->opentype != mode_random) return displayrterror(rt, err::wrong_file_mode);
    if (f->eofstatus == 1) return displayrterror(rt, err::input_past_end);
    if (opcode == op::FIELD) f->fieldpos = 0;
    if (t.tag != tag::string_var && t.tag != tag::string_elem) return displayrterror(rt, err::field_not_string);
    // A negative width would move fields backwards over others: refused like an overlong one.
    if (width < 0 || f->fieldpos + width > f->flength) return displayrterror(rt, err::field_past_record);
    if (width == 0) return;
    // The FIELD table has 128 entries for the life of the open file.
    if (f->fieldcount >= fcblayout::fields) return displayrterror(rt, err::field_past_record);

    fieldlayout& fl = f->myfields[f->fieldcount];
    fl.fieldtype = t.tag;
    fl.sarnumber = static_cast<int16_t>(t.index);
    fl.fieldnumber = t.tag == tag::string_var
                         ? t.index
                         : static_cast<int32_t>(sarraye - rt.arrayindex[t.index].apointer);
    fl.fieldstart = static_cast<int16_t>(f->fieldpos);
    fl.fieldend = static_cast<int16_t>(f->fieldpos + width - 1);
    f->fieldpos += width;
    ++f->fieldcount;

    std::memset(f->fbuffer.data() + fl.fieldstart, ' ', static_cast<std::size_t>(width));
    std::vector<uint8_t> blanks(static_cast<std::size_t>(width), ' ');
    if (t.tag == tag::string_var) putstring(rt, t.index, blanks.data(), width);
    else putastring(rt, sarraye, blanks.data(), width);
}

void putsbuffer(Runtime& rt, uint8_t tag, uint16_t index, uint32_t sarraye, uint8_t const* chars, uint32_t len,
                uint8_t) {
    uint32_t current = current_length(rt, tag, index, sarraye);
    std::vector<uint8_t> text(chars, chars + len);
    if (text.size() < current) text.resize(current, ' ');
    auto n = static_cast<uint32_t>(text.size());
    if (tag == tag::string_var) putstring(rt, index, text.data(), n);
    else if (tag == tag::string_elem) putastring(rt, sarraye, text.data(), n);
    else return;

    int32_t relative = tag == tag::string_elem && index < rt.arrayindex.size()
                           ? static_cast<int32_t>(sarraye - rt.arrayindex[index].apointer)
                           : index;
    for (int i = 0; i < std::min<int>(rt.maxfcb, FileState::entries); ++i) {
        fcblayout& f = rt.fcbs[i];
        if (f.usernumber == 0 || f.opentype != mode_random) continue;
        for (fieldlayout const& fl : f.myfields) {
            if (fl.fieldtype != tag || fl.sarnumber != static_cast<int16_t>(index)) continue;
            if (tag == tag::string_elem && fl.fieldnumber != relative) continue;
            int width = fl.fieldend - fl.fieldstart + 1;
            if (fl.fieldstart < 0 || width < 0 || fl.fieldstart + width > static_cast<int>(f.fbuffer.size())) continue;
            uint8_t* dest = f.fbuffer.data() + fl.fieldstart;
            uint32_t copy = std::min<uint32_t>(n, static_cast<uint32_t>(width));
            std::memcpy(dest, text.data(), copy);
            std::memset(dest + copy, ' ', static_cast<std::size_t>(width) - copy);
        }
    }
}

// PUT and GET check the position as soon as they have read it, before the data or target
// operand, so that an error reports the code position just past the position operand. When
// the error is trapped the statement skips what it has not read yet and ends there.
void rtput(Runtime& rt, uint8_t opcode) {
    rt.currentfile = eval_int(rt, opcode);
    double p = 0;
    if (opcode == op::PUT || opcode == op::PUTREC) {
        // The position as GET takes it; only the test for 0 is made on the single.
        p = eval_double(rt, opcode);
        if (to_single(p) == 0) {
            displayrterror(rt, err::record_number_zero);
            if (opcode == op::PUTREC) skip_expression(rt);
            return;
        }
    }
    std::unique_ptr<Text> data;
    if (opcode == op::PUTREC) {
        data = std::make_unique<Text>();
        eval_string(rt, opcode, *data);
        if (data->len == 0) return;
    }
    fcblayout* f = find_fcb(rt, rt.currentfile);
    if (f == nullptr) return displayrterror(rt, err::file_not_open);
    if (f->opentype != mode_random && f->opentype != mode_binary) return displayrterror(rt, err::wrong_file_mode);
    if (f->eofstatus == 1) return displayrterror(rt, err::input_past_end);
    bool written = f->opentype == mode_binary ? put_bytes(*f, p, data.get()) : put_record(*f, p);
    if (!written) files::write_failed(rt, *f, errno);
}

void rtget(Runtime& rt, uint8_t opcode) {
    rt.currentfile = eval_int(rt, opcode);
    double p = 0;
    if (opcode == op::GET || opcode == op::GETREC) {
        p = eval_double(rt, opcode);
        if (p == 0) {
            displayrterror(rt, err::record_number_zero);
            if (opcode == op::GETREC) skip_expression(rt);
            return;
        }
    }
    Target t;
    uint32_t sarraye = 0, n = 0;
    if (opcode == op::GETREC) {
        t = files::read_target(rt);
        if (t.tag == tag::string_var || t.tag == tag::string_elem || t.tag == tag::string_literal) {
            auto text = std::make_unique<Text>();
            (void)getdata(rt, t.tag, t.index, text.get(), &sarraye);
            n = t.tag == tag::string_literal ? text->len : current_length(rt, t.tag, t.index, sarraye);
        } else {
            files::skip_target(rt, t);
        }
    }
    fcblayout* f = find_fcb(rt, rt.currentfile);
    if (f == nullptr) return displayrterror(rt, err::file_not_open);
    if (f->opentype != mode_random && f->opentype != mode_binary) return displayrterror(rt, err::wrong_file_mode);
    if (f->opentype == mode_binary) get_bytes(rt, *f, p, t, sarraye, opcode == op::GETREC ? n : 0);
    else get_record(rt, *f, p);
}
