#include "dos/dos_flavour.h"

#include <string>

#include "core/runtime.h"

void DosFlavour::kqerror(Runtime& rt, unsigned number) {
    rt.host->write_stdout("Error #" + std::to_string(number) + "\n");
}

void DosFlavour::report_runtime_error(Runtime& rt, unsigned number, unsigned position) {
    rt.host->write_stdout(" runtime error " + std::to_string(number) + " at " + std::to_string(position) + " \n");
    // wait: the message stays until a key arrives on standard input (end of input counts).
    rt.host->write_stdout("\n Waiting for input... ");
    rt.host->wait_for_key();
}

void DosFlavour::cleanup(Runtime&) {
    if (m_cleaned_up) return;
    m_cleaned_up = true;
}
