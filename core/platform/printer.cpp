/*
 * Writes printed bytes to a file opened by the first one; after a failed open, m_failed stops
 * further attempts and repeated messages.
 */
#include "core/platform/printer.h"

void FilePrinter::pprint(uint8_t ch) {
    if (m_file == nullptr && !m_failed) {
        m_file = std::fopen(m_path.c_str(), "wb");
        if (m_file == nullptr) {
            m_failed = true;
            std::fprintf(stderr, "%s: cannot open the printer file %s\n", m_program.c_str(), m_path.c_str());
        }
    }
    if (m_file) std::fputc(ch, m_file);
}

void FilePrinter::close() {
    if (m_file == nullptr) return;
    std::fclose(m_file);
    m_file = nullptr;
}
