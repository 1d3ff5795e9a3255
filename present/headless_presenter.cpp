// Headless: nothing is drawn; keys come only from the script it was given, reported as the
// program asks for them.
#include "present/key_queue.h"
#include "present/presenter.h"

namespace {

class HeadlessPresenter : public Presenter {
public:
    explicit HeadlessPresenter(std::string const& keys) { m_queue.add(parse_keys(keys)); }

    void poll_input(TextScreen const&, InputQueue& events) override { m_queue.feed(events); }

    bool wait_input(TextScreen const&, InputQueue& events, int) override {
        m_queue.feed(events);
        return !events.empty();
    }

private:
    KeyQueue m_queue;
};

}  // namespace

std::unique_ptr<Presenter> make_headless_presenter(std::string const& keys) {
    return std::make_unique<HeadlessPresenter>(keys);
}
