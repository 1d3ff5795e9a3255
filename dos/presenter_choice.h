#pragma once
// The presenter dkqrun's options ask for: --headless; the stream mode with --stdio or when
// standard output is no terminal; else the terminal.
#include <memory>

#include "present/presenter.h"

struct DkqOptions;

[[nodiscard]] std::unique_ptr<Presenter> make_presenter(DkqOptions const& options);
