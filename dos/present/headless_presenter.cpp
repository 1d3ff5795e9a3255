// Headless: nothing is drawn; keys come only from the --keys text, moved into the BIOS buffer
// as the program asks for them.
#include "dos/present/key_queue.h"
#include "dos/present/presenter.h"

namespace {

class HeadlessPresenter : public Presenter {
public:
    explicit HeadlessPresenter(std::string const& keys) { m_queue.add(parse_keys(keys)); }

    void poll_keys(TextScreen const&, KeyBuffer& keys) override { m_queue.feed(keys); }

    bool wait_keys(TextScreen const&, KeyBuffer& keys, int) override {
        m_queue.feed(keys);
        return !keys.empty();
    }

private:
    KeyQueue m_queue;
};

}  // namespace

std::unique_ptr<Presenter> make_headless_presenter(std::string const& keys) {
    return std::make_unique<HeadlessPresenter>(keys);
}
