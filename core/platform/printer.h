#pragma once
// The printer behind LPRINT and the printer echo: a byte sink. Both programs print; where
// the bytes go (a file, nowhere) is the host's choice.
#include <cstdint>
#include <cstdio>
#include <string>

class Printer {
public:
    virtual ~Printer() = default;
    // One byte to the printer (pprint).
    virtual void pprint(uint8_t ch) = 0;
    // The run ends: everything printed reaches its destination. Safe to call more than once.
    virtual void close() {}
};

// A printer that is switched off: bytes vanish.
class NullPrinter : public Printer {
public:
    void pprint(uint8_t) override {}
};

// Printer output into a host file, opened (and emptied) by the first byte. A file that cannot
// be opened is reported once on standard error, after `program`'s name, and the bytes are
// dropped: a run without a printer goes on, as after Ignore on a DOS machine.
class FilePrinter : public Printer {
public:
    FilePrinter(std::string path, std::string program) : m_path(std::move(path)), m_program(std::move(program)) {}
    ~FilePrinter() override { close(); }
    FilePrinter(FilePrinter const&) = delete;
    FilePrinter& operator=(FilePrinter const&) = delete;

    void pprint(uint8_t ch) override;
    void close() override;
    void set_path(std::string path) { m_path = std::move(path); }

private:
    std::string m_path;
    std::string m_program;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};
