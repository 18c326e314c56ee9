// The write a join asks for once it is answered: its user's row (active, avatar, name,
// modified) and its device's push token. It waits for no lock another connection holds, and
// what cannot be written now (another connection's lock, the database out of reach) is not
// lost: it waits here and is tried again from a timer, one timer per user at most, until it is
// written; a stop ends the wait with one last try. The first tries come a few milliseconds
// apart (brief_retry, doubling while under brief_retries_end), which a write of the server's
// own (a new user's row) takes; then first_retry, and twice the last wait up to last_retry.
// The row takes the user's values as they are when it is written (its user_component, which the
// join and every change of the user update before they are answered), so the row ends as
// the request answered last left the user: a change answered after the join is never undone by
// the join's late write, and a join answered after a change sets its own values over it. Of
// the tokens, each device's latest waits, for the fcm_devices_per_user devices heard of last,
// each stamped with when its join was answered, so a late one never ranks above a registration
// answered after it. Each write of the row of a user still active tells every device of the
// user (user_add_notify). A failure other than another's lock is logged as one bounded kind;
// one of ours is written whole and not tried again. One per user entity; `write` from any
// thread, the rest on the server strand.
#pragma once

#include "core/component.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class sql_connection;

class join_write_component : public component, public std::enable_shared_from_this<join_write_component>
{
public:
    static constexpr std::chrono::milliseconds brief_retry{5};
    static constexpr std::chrono::milliseconds brief_retries_end{40};
    static constexpr std::chrono::milliseconds first_retry{250};
    // The longest wait between two tries: the write follows the end of a long lock within it,
    // and an outage costs each waiting user one failed try per wait.
    static constexpr std::chrono::milliseconds last_retry{2000};
    static constexpr std::string_view unwritten_kind = "Join unwritten";

    using component::component;

    // Once the join has set the user's values: the row is to be written, and the device's
    // token unless it is empty, registered at `registered` (when the join was answered,
    // milliseconds since the Unix epoch). The token is dropped when the user was removed since
    // `removals` (its user_component's count once the join marked it active) or is inactive: the
    // removal forgot the user's tokens after the join, and a later join registers it again. Runs on the server strand, at
    // once when it is free. Throws tav::exception when the user entity or the server strand is
    // gone.
    void write(std::uint32_t device_id, std::string token, std::uint8_t platform, std::uint64_t registered,
               std::uint64_t removals);
    // The user's push tokens are gone (its removal): no token that waits is stored after it.
    // On the server strand.
    void forget_tokens();
    // Whether the row or a token still waits to be written: a try is to come, at once or from
    // the timer. On the server strand.
    bool waits() const { return row_waits_ || !tokens_.empty(); }

private:
    struct waiting_token
    {
        std::uint32_t device_id = 0;
        std::string token;
        std::uint8_t platform = 0;
        std::uint64_t registered = 0;
    };

    // Writes what waits, without waiting for a lock; tries again later what it could not.
    void write_now();
    // Answers whether the row was written for a user still active.
    bool write_row(sql_connection& connection);
    void unwritten(const std::exception& failure, bool row);
    void retry_later();
    void retried();
    void dropped(std::string_view why);
    void tell() const;

    // All on the server strand.
    bool row_waits_ = false;
    std::vector<waiting_token> tokens_; // the device heard of last at the back
    std::uint32_t device_id_ = 0;       // of the last join, for its news
    bool armed_ = false;
    std::chrono::milliseconds next_wait_ = brief_retry;
};

// Runs, when set, on the server strand as a write that could not land arms its timer, with the
// wait: lets a test see when the next try comes without timing it. An empty hook removes it.
// Any thread.
void set_join_retry_hook(std::function<void(std::chrono::milliseconds wait)> hook);

} // namespace tav
