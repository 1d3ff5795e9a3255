#pragma once
// The bytes of the string text area (block b at 8b .. 8b + 7). Anyone may read them. They are
// written only through a writer: StringAreaWriter, which forgets every chain memo, or, inside
// the string heap's stores, string_heap::MemoKeepingWriter, whose callers keep the memos
// exact block by block. A write that could leave a memo vouching for a chain it changed does
// not compile.
#include <cstddef>
#include <cstdint>
#include <vector>

struct StoreState;
namespace string_heap {
class MemoKeepingWriter;
}

class StringArea {
public:
    [[nodiscard]] uint8_t const* data() const { return m_bytes.data(); }
    [[nodiscard]] std::size_t size() const { return m_bytes.size(); }
    [[nodiscard]] uint8_t const& operator[](std::size_t i) const { return m_bytes[i]; }
    [[nodiscard]] std::vector<uint8_t>::const_iterator begin() const { return m_bytes.begin(); }
    [[nodiscard]] std::vector<uint8_t>::const_iterator end() const { return m_bytes.end(); }
    // The bytes to copy or compare.
    [[nodiscard]] std::vector<uint8_t> const& bytes() const { return m_bytes; }
    operator std::vector<uint8_t> const&() const { return m_bytes; }
    friend bool operator==(StringArea const& a, StringArea const& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator==(StringArea const& a, std::vector<uint8_t> const& b) { return a.m_bytes == b; }

private:
    friend class StringAreaWriter;
    friend class string_heap::MemoKeepingWriter;
    std::vector<uint8_t> m_bytes;
};

// The one way to write the area outside the heap's stores (a new area at a program load, a
// test that damages a chain by hand). The heap forgets every chain memo, and where the last
// store left a temporary's chain, when the writer is made and again when it goes: nothing
// written through it can leave a memo that still vouches for the chain it changed, so the
// next store walks that chain as a plain store would.
class StringAreaWriter {
public:
    explicit StringAreaWriter(StoreState& s);
    ~StringAreaWriter();
    StringAreaWriter(StringAreaWriter const&) = delete;
    StringAreaWriter& operator=(StringAreaWriter const&) = delete;

    // Valid while the writer lives.
    [[nodiscard]] std::vector<uint8_t>& bytes();
    // A zeroed area of n bytes: every block free, the used-block bitmap cleared with it.
    void reset(std::size_t n);

private:
    StoreState& m_s;
};
