#include "server/join_write_component.h"

#include "core/arm_retry.h"
#include "core/bounded_lines.h"
#include "core/clock.h"
#include "core/context_component.h"
#include "core/entity.h"
#include "core/exception.h"
#include "core/log_format.h"
#include "core/strand_component.h"
#include "core/test_hook.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_exception.h"
#include "db/sql_no_lock_wait.h"
#include "db/table/fcm_token_table.h"
#include "db/table/user_table.h"
#include "message/user/user_fieldless_messages.h"
#include "server/notify.h"
#include "server/user_component.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <utility>

namespace tav {

namespace {

test_hook<std::chrono::milliseconds> retry_hook;

} // namespace

void set_join_retry_hook(std::function<void(std::chrono::milliseconds wait)> hook)
{
    retry_hook.set(std::move(hook));
}

void join_write_component::write(std::uint32_t device_id, std::string token, std::uint8_t platform,
                                 std::uint64_t registered, std::uint64_t removals)
{
    auto& strand = find_strand(get_entity());
    boost::asio::dispatch(strand, [self = shared_from_this(), device_id, token = std::move(token), platform,
                                   registered, removals]() mutable {
        self->row_waits_ = true;
        self->device_id_ = device_id;
        const auto user = self->get_entity();
        const auto profile = user ? user->get<user_component>() : nullptr;
        // Removals run on this strand too: the count is exact here. A removal that landed
        // after the join marked the user active has counted itself, or left it inactive.
        if (!token.empty() && profile && profile->removals() == removals && profile->is_active()) {
            auto& tokens = self->tokens_;
            std::erase_if(tokens, [device_id](const waiting_token& waiting) { return waiting.device_id == device_id; });
            tokens.push_back({device_id, std::move(token), platform, registered});
            if (tokens.size() > fcm_devices_per_user)
                tokens.erase(tokens.begin());
        }
        // Tried now even while a retry waits: the lock may have ended already.
        self->write_now();
    });
}

void join_write_component::forget_tokens()
{
    tokens_.clear();
}

void join_write_component::write_now()
{
    bool told = false;
    bool row = row_waits_;
    {
        // While the database is out of reach every join leaves its write here: its lines and
        // the failure's count as one bounded kind.
        const bounded_lines bounded(unwritten_kind);
        try {
            sql_connection_proxy lease;
            // Every change queued on the strand behind this write would wait out the lock with it.
            const sql_no_lock_wait unwaited(lease.get());
            if (row_waits_) {
                told = write_row(*lease.get());
                row_waits_ = false;
            }
            row = false;
            while (!tokens_.empty()) {
                const auto& waiting = tokens_.front();
                const auto user = get_entity();
                const auto profile = user ? user->get<user_component>() : nullptr;
                if (!profile)
                    break;
                fcm_token_upsert(lease.get(), waiting.token, profile->id, waiting.device_id, waiting.platform,
                                 waiting.registered);
                tokens_.erase(tokens_.begin());
            }
        } catch (const std::exception& e) {
            unwritten(e, row);
        }
    }
    // A token that cannot be stored costs its device the pushes, never the others the news.
    if (told)
        tell();
    if (waits())
        retry_later();
    else
        next_wait_ = brief_retry;
}

bool join_write_component::write_row(sql_connection& connection)
{
    const auto user = get_entity();
    const auto profile = user ? user->get<user_component>() : nullptr;
    if (!profile)
        return false;
    const bool written = user_update_join(&connection, profile->id, profile->is_active(), profile->avatar.load(),
                                          profile->modified.load(), profile->get_name()) != 0;
    // A user removed since the join is not announced again.
    return written && profile->is_active();
}

void join_write_component::unwritten(const std::exception& failure, bool row)
{
    const auto user = get_entity();
    const auto profile = user ? user->get<user_component>() : nullptr;
    const auto id = static_cast<unsigned long long>(profile ? profile->id : 0);
    const char* what = row ? "Join not stored for user %llu" : "Push token not stored for user %llu";
    if (!dynamic_cast<const sql_exception*>(&failure)) {
        // A fault of ours, which another try would meet again: written whole, and what waits goes.
        const bounded_lines whole({});
        log_format(log_level::error, "%s: %s", format_text(what, id), failure.what());
        row_waits_ = false;
        tokens_.clear();
        return;
    }
    // Another's lock is no failure: the write waits for it to end.
    if (!sql_busy(failure))
        log_format(log_level::error, "%s, tried again: %s", format_text(what, id), failure.what());
}

void join_write_component::retry_later()
{
    if (armed_)
        return;
    const auto user = get_entity();
    const auto context = user ? user->find<context_component>() : nullptr;
    const auto strand = user ? user->find<strand_component>() : nullptr;
    const auto wait = next_wait_;
    // A few brief tries see a write of the server's own out; a lock that outlasts them is
    // another's, tried again at the longer waits.
    next_wait_ = 2 * wait < brief_retries_end ? 2 * wait : std::clamp(2 * wait, first_retry, last_retry);
    armed_ = strand && arm_retry(
                           context,
                           [weak = weak_from_this(), on = std::weak_ptr<strand_component>(strand)](bool) {
                               const auto self = weak.lock();
                               const auto strand = on.lock();
                               // A stop ended the wait: the try runs now, once, as the loop drains.
                               if (self && strand)
                                   boost::asio::post(strand->get_strand(), [self] { self->retried(); });
                           },
                           wait);
    if (!armed_)
        dropped("the server stops");
    else
        retry_hook.run(wait);
}

void join_write_component::retried()
{
    armed_ = false;
    if (!waits())
        return;
    // Written now: stamped now.
    if (row_waits_) {
        const auto user = get_entity();
        if (const auto profile = user ? user->get<user_component>() : nullptr) {
            const auto now = static_cast<std::uint64_t>(system_milliseconds());
            profile->modified.store(std::max(profile->modified.load(), now));
        }
    }
    write_now();
}

void join_write_component::dropped(std::string_view why)
{
    if (!waits())
        return;
    const auto user = get_entity();
    const auto profile = user ? user->get<user_component>() : nullptr;
    log_bounded(log_level::error, unwritten_kind, "Join of user %llu left unwritten: %s",
                static_cast<unsigned long long>(profile ? profile->id : 0), why);
    row_waits_ = false;
    tokens_.clear();
}

void join_write_component::tell() const
{
    const auto user = get_entity();
    const auto profile = user ? user->get<user_component>() : nullptr;
    if (!profile)
        return;
    auto added = std::make_shared<user_add_notify>();
    added->id = device_id_;
    added->user_id = profile->id;
    static_cast<data_notify&>(*added).user_id = profile->id;
    post_notify_all(added, true);
}

} // namespace tav
