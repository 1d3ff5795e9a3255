#pragma once
// The default presenter of a run: text through `text` (the terminal or the stream), a
// window for the graphics modes.
#include <csignal>
#include <memory>

#include "present/presenter.h"

[[nodiscard]] std::unique_ptr<Presenter> make_switching_presenter(std::unique_ptr<Presenter> text, BitmapFont font,
                                                                  volatile std::sig_atomic_t* attention);
