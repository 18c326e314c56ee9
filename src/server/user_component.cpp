#include "server/user_component.h"

#include "core/bounded_lines.h"
#include "core/clock.h"
#include "core/entity.h"
#include "core/log.h"
#include "core/set_bits.h"
#include "core/strand_component.h"
#include "crypto/base58.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_exception.h"
#include "db/sql_failure_log.h"
#include "db/sql_no_lock_wait.h"
#include "db/table/role_table.h"
#include "db/table/user_permission_table.h"
#include "db/table/user_table.h"
#include "message/user/user_data.h"

#include <boost/asio/post.hpp>

namespace tav {

void user_component::load(const user_data& user)
{
    id = user.id;
    set_flags(bit_active, (user.bits.load() & user_data::bit_active) != 0);
    avatar.store(user.avatar);
    created = user.created;
    hash.assign(user.hash);
    set_image_hash(user.image_hash);
    image_height.store(user.image_height);
    image_size.store(user.image_size);
    image_width.store(user.image_width);
    modified.store(user.modified);
    set_name(user.name);
}

void user_component::clear()
{
    id = 0;
    created = 0;
    modified.store(0);
    written_.store(0);
    avatar.store(0);
    image_height.store(0);
    image_size.store(0);
    image_width.store(0);
    hash.clear();
    {
        std::lock_guard lock(text_mutex_);
        image_hash_.clear();
        name_.clear();
    }
    flags.exchange(0);
}

void user_component::update()
{
    update_since(removals_.load());
}

void user_component::removed()
{
    // Counted first: a write that finds the bit cleared finds the count raised too.
    removals_.fetch_add(1);
    set_active(false);
}

void user_component::update_since(std::uint64_t removals)
{
    // The newest request's count stands for every call the pending write stands for.
    for (auto seen = removals_seen_.load(); seen < removals && !removals_seen_.compare_exchange_weak(seen, removals);)
        ;
    const auto called = static_cast<std::uint64_t>(clock.load()());
    // A clock set back by more than the window is outside it too.
    const auto within_window = [called](std::uint64_t at) {
        return called < at + shared_write_window && called + shared_write_window > at;
    };
    // Cleared active means the row may say inactive (a removal): that always needs a write,
    // unless one failed a moment ago.
    if ((is_active() && within_window(written_.load())) || within_window(unwritten_.load()))
        return;
    const auto owner = get_entity();
    auto strand = owner ? owner->find<strand_component>() : nullptr;
    if (!strand || update_pending_.exchange(true))
        return;

    // The task holds the component: the user entity may be let go before the strand runs it.
    boost::asio::post(strand->get_strand(), [self = shared_from_this()] {
        // Cleared before the time is taken: a call from now on needs a write of its own.
        self->update_pending_.store(false);
        // While the database is out of reach every request of every user asks again: the
        // database's lines and its failure are one bounded kind; a fault of ours is written.
        constexpr std::string_view unwritten = "User activity unwritten";
        const bounded_lines bounded(unwritten);
        // Removed since the newest request it stands for began: the removal stands.
        if (!self->is_active() && self->removals_.load() != self->removals_seen_.load())
            return;
        const auto now = static_cast<std::uint64_t>(self->clock.load()());
        try {
            sql_connection_proxy lease;
            // Every change queued behind this write would wait out the lock with it.
            const sql_no_lock_wait unwaited(lease.get());
            if (user_activate(lease.get(), self->id, now) > 0) {
                self->set_flags(bit_active, true);
                self->modified.store(now);
                self->written_.store(now);
            }
        } catch (const std::exception& e) {
            self->unwritten_.store(now);
            // Another's lock is no failure: the next write after the window will do.
            if (!sql_busy(e))
                log_failure(e, unwritten);
        }
    });
}

std::string user_component::get_hash_base58() const
{
    return hash.empty() ? std::string() : base58_encode(hash);
}

permissions user_component::get_permissions() const
{
    return user_get_permissions(id);
}

std::uint64_t user_component::attachment_size(sql_connection* connection) const
{
    return role_get_user_limit(connection, id, role_limit::attachment_size);
}

std::uint32_t user_component::message_size(sql_connection* connection) const
{
    return static_cast<std::uint32_t>(role_get_user_limit(connection, id, role_limit::message_size));
}

std::uint32_t user_component::attachments(sql_connection* connection) const
{
    return static_cast<std::uint32_t>(role_get_user_limit(connection, id, role_limit::attachments));
}

std::uint64_t user_component::file_size(sql_connection* connection) const
{
    return role_get_user_limit(connection, id, role_limit::file_size);
}

std::uint64_t user_component::private_attachment_size(sql_connection* connection) const
{
    return role_get_user_limit(connection, id, role_limit::private_attachment_size);
}

std::uint64_t user_component::public_attachment_size(sql_connection* connection) const
{
    return role_get_user_limit(connection, id, role_limit::public_attachment_size);
}

std::uint64_t user_component::attachment_size() const
{
    return role_get_user_limit(id, role_limit::attachment_size);
}

std::uint32_t user_component::message_size() const
{
    return static_cast<std::uint32_t>(role_get_user_limit(id, role_limit::message_size));
}

std::uint32_t user_component::attachments() const
{
    return static_cast<std::uint32_t>(role_get_user_limit(id, role_limit::attachments));
}

std::uint64_t user_component::file_size() const
{
    return role_get_user_limit(id, role_limit::file_size);
}

std::uint64_t user_component::private_attachment_size() const
{
    return role_get_user_limit(id, role_limit::private_attachment_size);
}

std::uint64_t user_component::public_attachment_size() const
{
    return role_get_user_limit(id, role_limit::public_attachment_size);
}

void user_component::set_inactive(bool inactive)
{
    set_flags(bit_active, !inactive);
}

std::shared_ptr<user_data> user_component::make_user_data() const
{
    auto record = std::make_shared<user_data>();
    record->id = id;
    record->created = created;
    record->modified = modified.load();
    record->name = get_name();
    return record;
}

std::uint32_t user_component::set_flags(std::uint32_t mask, bool on)
{
    return set_bits(flags, mask, on);
}

std::string user_component::get_name() const
{
    std::lock_guard lock(text_mutex_);
    return name_;
}

void user_component::set_name(std::string_view value)
{
    std::lock_guard lock(text_mutex_);
    name_.assign(value);
}

std::string user_component::get_image_hash() const
{
    std::lock_guard lock(text_mutex_);
    return image_hash_;
}

void user_component::set_image_hash(std::string_view value)
{
    std::lock_guard lock(text_mutex_);
    image_hash_.assign(value);
}

} // namespace tav
