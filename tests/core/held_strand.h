// Holds a strand of an event loop: a task posted through it waits until release (or the
// holder's end), so nothing else posted through that strand runs meanwhile, as while a long
// change runs on the server strand. Bounded: the task lets go by itself after a minute.
#pragma once

#include <boost/asio/post.hpp>

#include <chrono>
#include <future>
#include <memory>

namespace tav::test {

class held_strand
{
public:
    // Returns once the task holds the strand, or after the patience (held() tells which).
    template <class Strand>
    explicit held_strand(Strand& strand, std::chrono::seconds patience = std::chrono::seconds(20))
    {
        // Shared with the task, which may outlive a holder that gave up.
        auto began = std::make_shared<std::promise<void>>();
        auto running = began->get_future();
        boost::asio::post(strand, [began, released = released_] {
            began->set_value();
            released.wait_for(std::chrono::minutes(1));
        });
        held_ = running.wait_for(patience) == std::future_status::ready;
    }
    ~held_strand() { release(); }
    held_strand(const held_strand&) = delete;
    held_strand& operator=(const held_strand&) = delete;

    bool held() const { return held_; }
    void release()
    {
        if (!released_once_) {
            released_once_ = true;
            gate_.set_value();
        }
    }

private:
    std::promise<void> gate_;
    std::shared_future<void> released_ = gate_.get_future().share();
    bool released_once_ = false;
    bool held_ = false;
};

} // namespace tav::test
