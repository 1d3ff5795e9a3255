#pragma once
// The DOS flavour of the run-time: reports on standard output, cleanup on every exit path.
#include "core/platform/flavour.h"

class DosFlavour : public Flavour {
public:
    [[nodiscard]] FlavourKind kind() const override { return FlavourKind::dos; }
    void kqerror(Runtime& rt, unsigned number) override;
    void report_runtime_error(Runtime& rt, unsigned number, unsigned position) override;
    void cleanup(Runtime& rt) override;

private:
    bool m_cleaned_up = false;
};
