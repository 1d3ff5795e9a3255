#pragma once
// Borrowing a work text for one function call. Texts are handed out like a stack, one per
// nesting level, and given back when the borrower goes out of scope (also when a run-time
// error unwinds through it).
#include <cstdint>

#include "core/interp/errors.h"
#include "core/runtime.h"

// Compiled programs compute nested arguments into temporaries, so real nesting is shallow;
// only a damaged program nests deeper, and it ends with a clear error instead of exhausting
// memory.
inline constexpr uint32_t fnscratch_levels = 64;

class ScratchText {
public:
    explicit ScratchText(Runtime& rt) : m_rt(rt) {
        // The texts made so far never exceed the limit, so one compare settles the usual case.
        if (rt.fnscratchdepth >= rt.fnscratch.size()) [[unlikely]]
            make_level(rt);
        m_text = rt.fnscratch[rt.fnscratchdepth++].get();
        m_text->len = 0;
    }
    ~ScratchText() { --m_rt.fnscratchdepth; }
    ScratchText(ScratchText const&) = delete;
    ScratchText& operator=(ScratchText const&) = delete;

    Text& operator*() const { return *m_text; }
    Text* operator->() const { return m_text; }
    Text* get() const { return m_text; }

private:
    [[gnu::noinline]] static void make_level(Runtime& rt) {
        if (rt.fnscratchdepth >= fnscratch_levels) fatal_error(rt, err::functions_nested_too_deeply);
        rt.fnscratch.push_back(std::make_unique<Text>());
    }

    Runtime& m_rt;
    Text* m_text;
};
