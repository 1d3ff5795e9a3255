// The string stores against a literal model of the block rules: the model scans for free
// blocks link by link, reads every source whole before it writes and keeps no bitmap. After
// each of many random stores, releases and concatenations the string text area, every
// descriptor and firstemptyblock must be the same byte for byte, and so must the error that
// ends a run out of space.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/interp/run_error.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"
#include "tests/support/in_process.h"

namespace {

constexpr uint16_t end_mark = 0xFFFF;
constexpr int variables = 6, temporaries = 4, elements = 8;

struct ModelError {
    unsigned number;
};

class Model {
public:
    explicit Model(Runtime const& rt)
        : area(rt.svdata), max(rt.svdatamax), first_empty(rt.firstemptyblock), vars(rt.svindex), temps(rt.ssvindex),
          elems(rt.freespace), windows(rt.backend->kind() == FlavourKind::windows) {}

    std::vector<uint8_t> area;
    uint32_t max;
    uint32_t first_empty;
    std::vector<uint8_t> vars, temps, elems;
    bool windows;

    static uint32_t length(uint8_t const* d) { return static_cast<uint32_t>(d[1] << 8 | d[2]); }
    static uint32_t first(uint8_t const* d) { return static_cast<uint32_t>(d[4] << 8 | d[5]); }

    std::string text(uint8_t const* d, bool chained_always) const {
        uint32_t n = length(d);
        if (n <= 3 && !chained_always) return std::string(reinterpret_cast<char const*>(d + 3), n);
        std::string s;
        uint32_t b = first(d);
        while (s.size() < n) {
            for (uint32_t i = 0; i < 6 && s.size() < n; ++i) s += static_cast<char>(area[8 * b + 2 + i]);
            if (s.size() < n) b = link(b);
        }
        return s;
    }

    void putstring(uint8_t* d, std::string const& s) {
        if (length(d) >= 4) release_to_end(first(d));
        store(d, s, 242, 243);
    }

    void putastring(uint8_t* d, std::string const& s) {
        uint32_t old = length(d);
        if (old >= 4) erase(first(d), old);
        else if (old >= 1) std::fill(d, d + 6, 0);
        store(d, s, 525, 241);
    }

    void stringtosv(int addnew, std::string s, uint8_t* d) {
        uint32_t l0 = length(d);
        if (addnew == 0 && l0 > 0) erase(first(d), l0);
        uint32_t base = addnew == 0 ? 0 : l0;
        if (s.size() > 65535 - base) s.resize(65535 - base);
        uint32_t total = base + static_cast<uint32_t>(s.size());
        set_length(d, total);
        uint32_t c = 0, used = 0;
        if (addnew == 0) {
            c = find(0, 244, 244);
            set_first(d, c);
        } else {
            c = first(d);
            if (l0 == 0 && link(c) != 0) {
                c = find(0, 244, 244);
                set_first(d, c);
            }
            uint32_t walked = 0;
            while (l0 - walked > 6) {
                c = link(c);
                walked += 6;
            }
            used = l0 - walked;
        }
        for (char ch : s) {
            if (used == 6) {
                uint32_t next = find(c + 1, 245, 244);
                set_link(c, static_cast<uint16_t>(next));
                c = next;
                used = 0;
            }
            area[8 * c + 2 + used++] = static_cast<uint8_t>(ch);
        }
        if (total > 0) set_link(c, end_mark);
    }

private:
    uint16_t link(uint32_t b) const { return static_cast<uint16_t>(area[8 * b] << 8 | area[8 * b + 1]); }
    void set_link(uint32_t b, uint16_t v) {
        area[8 * b] = static_cast<uint8_t>(v >> 8);
        area[8 * b + 1] = static_cast<uint8_t>(v);
    }
    static void set_length(uint8_t* d, uint32_t n) {
        d[0] = 0;
        d[1] = static_cast<uint8_t>(n >> 8);
        d[2] = static_cast<uint8_t>(n);
    }
    static void set_first(uint8_t* d, uint32_t b) {
        d[3] = 0;
        d[4] = static_cast<uint8_t>(b >> 8);
        d[5] = static_cast<uint8_t>(b);
    }
    bool beyond(uint32_t c) const { return max < 16 || 8ull * c > max - 16; }
    void limit(uint32_t c, unsigned error) {
        while (beyond(c)) {
            if (!windows) throw ModelError{error};
            if (max >= 60000) throw ModelError{501};
            uint32_t need = std::max<uint32_t>(8 * c - max + 16, 5000);
            area.resize(area.size() + 2 * need, 0);
            max += need;
        }
    }
    // The scan: test the candidate's link, move up one block while it is in use.
    uint32_t find(uint32_t c, unsigned first_error, unsigned skip_error) {
        limit(c, first_error);
        while (link(c) != 0) limit(++c, skip_error);
        return c;
    }
    void release_to_end(uint32_t b) {
        if (b < first_empty) first_empty = b;
        while (true) {
            uint16_t l = link(b);
            set_link(b, 0);
            if (l == end_mark || l == 0) return;
            b = l;
        }
    }
    void erase(uint32_t b, uint32_t n) {
        if (b < first_empty) first_empty = b;
        while (n > 0) {
            uint16_t l = link(b);
            set_link(b, 0);
            n = n > 6 ? n - 6 : 0;
            if (n > 0 && (l == end_mark || l == 0)) return;
            b = l;
        }
    }
    void store(uint8_t* d, std::string const& s, unsigned move_error, unsigned skip_error) {
        set_length(d, static_cast<uint32_t>(s.size()));
        if (s.size() <= 3) {
            std::copy(s.begin(), s.end(), d + 3);
            return;
        }
        uint32_t c = find(first_empty, skip_error, skip_error);
        set_first(d, c);
        std::size_t done = 0;
        while (true) {
            for (uint32_t i = 0; i < 6 && done < s.size(); ++i) area[8 * c + 2 + i] = static_cast<uint8_t>(s[done++]);
            if (done == s.size()) break;
            uint32_t next = find(c + 1, move_error, skip_error);
            set_link(c, static_cast<uint16_t>(next));
            c = next;
        }
        set_link(c, end_mark);
        first_empty = c + 1;
    }
};

struct Layout : testing::TestWithParam<std::tuple<FlavourKind, unsigned>> {
    InProcess p{std::get<0>(GetParam())};
    std::mt19937 random{std::get<1>(GetParam())};
    uint32_t element0 = 0;

    void SetUp() override {
        ASSERT_EQ(p.run_listing(".vars string=6\n  DIM $a0, {: #7}\n  END\n"), RunEnd::normal);
        element0 = p.rt.arrayindex[0].apointer + 3;
        // A small DOS area, so that some runs end out of space.
        if (p.kind() == FlavourKind::dos) p.rt.svdatamax = 8 * 150 + 16;
    }

    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); }
    std::string random_text() {
        uint32_t const sizes[] = {0, 1, 3, 4, 6, 7, 12, 13, 40, 61};
        uint32_t n = sizes[pick(10)];
        if (p.kind() == FlavourKind::windows && pick(8) == 0) n = 900 + pick(400);
        std::string s;
        for (uint32_t i = 0; i < n; ++i) s += static_cast<char>('A' + pick(26));
        return s;
    }
    static uint8_t const* bytes(std::string const& s) { return reinterpret_cast<uint8_t const*>(s.data()); }

    // One random operation on both; returns false when it ended the run (with the same error).
    bool step(Model& m) {
        unsigned real_error = 0, model_error = 0;
        try {
            try {
                operation(m);
            } catch (ModelError const& e) {
                model_error = e.number;
                operation(m, false);  // the same operation on the runtime alone
            }
        } catch (RunError const& e) {
            real_error = e.number;
        }
        EXPECT_EQ(real_error, model_error) << "operation " << op << " on " << a << ", " << b << " from source " << source
                                           << " of " << s.size() << " characters";
        return real_error == 0 && model_error == 0;
    }

    // Draws the operation from the generator once, applies it to the model (when with_model)
    // and then to the runtime; a model error skips the runtime, which step repeats.
    uint32_t op = 0, a = 0, b = 0, source = 0, from = 0;
    std::string s;
    void operation(Model& m, bool with_model = true) {
        if (with_model) {
            op = pick(5);
            a = pick(variables - 1) + 1;
            b = pick(temporaries);
            source = pick(4);
            from = pick(temporaries);
            s = random_text();
        }
        Runtime& rt = p.rt;
        switch (op) {
        case 0:
            if (with_model) m.putstring(&m.vars[6 * a], s);
            putstring(rt, static_cast<uint16_t>(a), bytes(s), static_cast<uint32_t>(s.size()));
            break;
        case 1: {
            uint32_t at = element0 + 6 * (a % elements);
            if (with_model) m.putastring(&m.elems[at], s);
            putastring(rt, at, bytes(s), static_cast<uint32_t>(s.size()));
            break;
        }
        case 2:
        case 3: {  // copy (2) or append (3) a variable, a temporary, an element or a buffer
            int addnew = op == 3 ? 1 : 0;
            uint32_t at = element0 + 6 * (a % elements);
            if (with_model) {
                std::string text = source == 0   ? m.text(&m.vars[6 * a], false)
                                   : source == 1 ? m.text(&m.temps[6 * from], true)
                                   : source == 2 ? m.text(&m.elems[at], false)
                                                 : s;
                if (source == 1 && from == b && addnew == 0) text.resize(std::min<std::size_t>(text.size(), 2048));
                m.stringtosv(addnew, text, &m.temps[6 * b]);
            }
            uint8_t const tags[] = {tag::string_var, tag::string_temp, tag::string_elem, tag::function};
            uint16_t index = static_cast<uint16_t>(source == 0 ? a : source == 1 ? from : 0);
            stringtosv(rt, addnew, tags[source], index, static_cast<uint16_t>(b), at, bytes(s), static_cast<uint32_t>(s.size()));
            break;
        }
        default:  // a temporary into a variable, as LET stores it
            if (with_model) m.putstring(&m.vars[6 * a], m.text(&m.temps[6 * b], true).substr(0, 2048));
            putstring_from_temp(rt, static_cast<uint16_t>(a), static_cast<uint16_t>(b));
            break;
        }
    }

    // Applies `action` to the model and then the runtime (action(true)), or, when the model
    // runs out, to the runtime alone (action(false)); false when it ended the run, with the
    // same error on both.
    template <class Action>
    bool apply(Action&& action, std::string const& what) {
        unsigned real_error = 0, model_error = 0;
        try {
            try {
                action(true);
            } catch (ModelError const& e) {
                model_error = e.number;
                action(false);
            }
        } catch (RunError const& e) {
            real_error = e.number;
        }
        EXPECT_EQ(real_error, model_error) << what;
        return real_error == 0 && model_error == 0;
    }

    // Statements shaped like a string loop: X = X + c over two growing variables through a
    // temporary (copy, append, store), X = MID$(X, ...) trims, a third variable set from the
    // others, element texts grown the same way and stored back from a work buffer, and other
    // temporaries copied from and into the variables in between. Texts mostly stay between 4
    // and 200 characters, the range where stores rewrite their old chains.
    std::unique_ptr<Text> work = std::make_unique<Text>();
    std::string what;
    std::vector<std::function<bool(Model&)>> loop_statement(Model& m) {
        Runtime& rt = p.rt;
        std::vector<std::function<bool(Model&)>> steps;
        uint16_t const x = static_cast<uint16_t>(1 + pick(2));
        uint16_t const t = static_cast<uint16_t>(pick(8) == 0 ? 1 + pick(temporaries - 1) : 0);
        uint32_t const at = element0 + 6 * pick(elements);
        std::string const c(1, static_cast<char>('a' + pick(26)));
        auto copy_var = [this, &rt](uint16_t v, uint16_t to) {
            return [this, &rt, v, to](Model& m) {
                return apply([&](bool model) {
                    if (model) m.stringtosv(0, m.text(&m.vars[6 * v], false), &m.temps[6 * to]);
                    stringtosv(rt, 0, tag::string_var, v, to, 0, nullptr, 0);
                }, "copy of variable " + std::to_string(v) + " into temporary " + std::to_string(to));
            };
        };
        auto append = [this, &rt](std::string const& text, uint16_t to) {
            return [this, &rt, text, to](Model& m) {
                return apply([&](bool model) {
                    if (model) m.stringtosv(1, text, &m.temps[6 * to]);
                    stringtosv(rt, 1, tag::function, 0, to, 0, bytes(text), static_cast<uint32_t>(text.size()));
                }, "append of " + std::to_string(text.size()) + " characters to temporary " + std::to_string(to));
            };
        };
        auto store_temp = [this, &rt](uint16_t v, uint16_t from) {
            return [this, &rt, v, from](Model& m) {
                return apply([&](bool model) {
                    if (model) m.putstring(&m.vars[6 * v], m.text(&m.temps[6 * from], true).substr(0, 2048));
                    putstring_from_temp(rt, v, from);
                }, "store of temporary " + std::to_string(from) + " into variable " + std::to_string(v));
            };
        };
        auto store_text = [this, &rt](uint16_t v, std::string const& text) {
            return [this, &rt, v, text](Model& m) {
                return apply([&](bool model) {
                    if (model) m.putstring(&m.vars[6 * v], text);
                    putstring(rt, v, bytes(text), static_cast<uint32_t>(text.size()));
                }, "store of " + std::to_string(text.size()) + " characters into variable " + std::to_string(v));
            };
        };
        std::string const xs = m.text(&m.vars[6 * x], false);
        switch (pick(10)) {
        case 0: {  // X = MID$(X, p, n), or a trim as the loop does it when X grew past 200
            std::size_t const from = xs.empty() ? 0 : pick(static_cast<uint32_t>(xs.size()));
            std::size_t const n = xs.size() > 200 ? 50 : pick(60);
            steps.push_back(store_text(x, xs.substr(from, n)));
            break;
        }
        case 1: {  // Y = MID$(X, p, n) or Y = X + "..."
            if (pick(2) == 0) {
                std::size_t const from = xs.empty() ? 0 : pick(static_cast<uint32_t>(xs.size()));
                steps.push_back(store_text(3, xs.substr(from, 3 + pick(40))));
            } else {
                steps.push_back(copy_var(x, t));
                steps.push_back(append(std::string(pick(8), 'y'), t));
                steps.push_back(store_temp(3, t));
            }
            break;
        }
        case 2: {  // E = E + c: the element copied and grown in a temporary, stored back as a text
            steps.push_back([this, &rt, at, t](Model& m) {
                return apply([&](bool model) {
                    if (model) m.stringtosv(0, m.text(&m.elems[at], false), &m.temps[6 * t]);
                    stringtosv(rt, 0, tag::string_elem, 0, t, at, nullptr, 0);
                }, "copy of an element");
            });
            steps.push_back(append(c, t));
            steps.push_back([this, &rt, at, t](Model& m) {
                return apply([&](bool model) {
                    if (model) m.putastring(&m.elems[at], m.text(&m.temps[6 * t], true));
                    read_string_temp(rt, t, *work, 515);
                    putastring(rt, at, work->chars, work->len);
                }, "store of an element");
            });
            break;
        }
        case 3: {  // an element trimmed or set afresh
            std::string const es = m.text(&m.elems[at], false);
            std::string const text = pick(2) == 0 && !es.empty() ? es.substr(pick(static_cast<uint32_t>(es.size())))
                                                                  : std::string(pick(200), 'e');
            steps.push_back([this, &rt, at, text](Model& m) {
                return apply([&](bool model) {
                    if (model) m.putastring(&m.elems[at], text);
                    putastring(rt, at, bytes(text), static_cast<uint32_t>(text.size()));
                }, "store of " + std::to_string(text.size()) + " characters into an element");
            });
            break;
        }
        case 4: {  // another temporary: X + Y, kept, sometimes stored into X
            uint16_t const u = static_cast<uint16_t>(1 + pick(temporaries - 1));
            steps.push_back(copy_var(x, u));
            steps.push_back([this, &rt, u](Model& m) {
                return apply([&](bool model) {
                    if (model) m.stringtosv(1, m.text(&m.vars[6 * 3], false), &m.temps[6 * u]);
                    stringtosv(rt, 1, tag::string_var, 3, u, 0, nullptr, 0);
                }, "append of variable 3");
            });
            if (pick(3) == 0) steps.push_back(store_temp(x, u));
            break;
        }
        default:  // X = X + c
            steps.push_back(copy_var(x, t));
            steps.push_back(append(c, t));
            steps.push_back(store_temp(x, t));
            break;
        }
        return steps;
    }

    void expect_same(Model const& m, int step_number) {
        Runtime const& rt = p.rt;
        ASSERT_EQ(rt.svdatamax, m.max) << "step " << step_number;
        ASSERT_TRUE(rt.svdata == m.area) << "string text area differs after step " << step_number;
        ASSERT_EQ(rt.firstemptyblock, m.first_empty) << "step " << step_number;
        ASSERT_TRUE(std::equal(m.vars.begin(), m.vars.begin() + 6 * variables, rt.svindex.begin())) << "step " << step_number;
        ASSERT_TRUE(std::equal(m.temps.begin(), m.temps.begin() + 6 * temporaries, rt.ssvindex.begin())) << "step " << step_number;
        ASSERT_TRUE(rt.freespace == m.elems) << "step " << step_number;
        for (uint32_t blk = 0; blk < rt.svdata.size() / 8; ++blk) {
            bool in_use = (rt.svdata[8 * blk] | rt.svdata[8 * blk + 1]) != 0;
            bool bit = blk / 64 < rt.used_blocks.size() && (rt.used_blocks[blk / 64] >> (blk % 64) & 1) != 0;
            ASSERT_EQ(bit, in_use) << "used-block bit of block " << blk << " after step " << step_number;
        }
    }
};

TEST_P(Layout, EveryStoreMatchesTheScanningModel) {
    Model m(p.rt);
    int steps = 0;
    for (; steps < 3000; ++steps) {
        if (!step(m)) break;
        expect_same(m, steps);
        if (HasFatalFailure()) return;
    }
    RecordProperty("steps", steps);
}

TEST_P(Layout, ConcatenationLoopsMatchTheScanningModel) {
    // Odd seeds give the DOS area room for all the texts (long runs), even ones keep it small
    // (runs that end out of space, mostly in the middle of a growing store).
    if (p.kind() == FlavourKind::dos && std::get<1>(GetParam()) % 2 == 1)
        p.rt.svdatamax = std::min<uint32_t>(static_cast<uint32_t>(p.rt.svdata.size()), 8 * 600 + 16);
    Model m(p.rt);
    int steps = 0;
    for (int statement = 0; statement < 3000; ++statement) {
        for (auto const& one : loop_statement(m)) {
            if (!one(m)) {
                RecordProperty("steps", steps);
                return;
            }
            expect_same(m, steps++);
            if (HasFatalFailure()) return;
        }
    }
    RecordProperty("steps", steps);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Layout,
                         testing::Combine(testing::Values(FlavourKind::dos, FlavourKind::windows),
                                          testing::Values(1u, 2u, 3u, 4u, 5u, 6u)));

}  // namespace
