#include "server/user_component.h"

#include "core/clock.h"
#include "core/entity.h"
#include "core/log.h"
#include "core/set_bits.h"
#include "core/strand_component.h"
#include "crypto/base58.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sql_row.h"
#include "db/sql_statement.h"
#include "db/sql_write.h"
#include "db/table/role_table.h"
#include "db/table/user_permission_table.h"
#include "message/user/user_data.h"

#include <boost/asio/post.hpp>

namespace tav {
namespace {

// The two statements of one role limit: the largest value over the user's roles, and the
// Default role's value for a user that holds none.
struct role_limit
{
    std::string_view of_user;
    std::string_view of_default;
};

constexpr role_limit attachment_size_limit{
    "SELECT attachment_size FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? "
    "ORDER BY attachment_size DESC LIMIT 1",
    "SELECT attachment_size FROM role WHERE id = ?"};
constexpr role_limit message_size_limit{
    "SELECT message_size FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? "
    "ORDER BY message_size DESC LIMIT 1",
    "SELECT message_size FROM role WHERE id = ?"};
constexpr role_limit attachments_limit{
    "SELECT attachments FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? "
    "ORDER BY attachments DESC LIMIT 1",
    "SELECT attachments FROM role WHERE id = ?"};
constexpr role_limit file_size_limit{
    "SELECT file_size FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? "
    "ORDER BY file_size DESC LIMIT 1",
    "SELECT file_size FROM role WHERE id = ?"};
constexpr role_limit private_attachment_size_limit{
    "SELECT private_attachment_size FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id "
    "WHERE ur.user_id = ? ORDER BY private_attachment_size DESC LIMIT 1",
    "SELECT private_attachment_size FROM role WHERE id = ?"};
constexpr role_limit public_attachment_size_limit{
    "SELECT public_attachment_size FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id "
    "WHERE ur.user_id = ? ORDER BY public_attachment_size DESC LIMIT 1",
    "SELECT public_attachment_size FROM role WHERE id = ?"};

std::uint64_t read_role_limit(const role_limit& limit, std::uint64_t user_id)
{
    sql_connection_proxy lease;
    {
        auto statement = sql_prepare_statement(lease.get(), limit.of_user);
        statement->bind(user_id);
        statement->run();
        if (statement->next())
            return statement->get_uint64(0);
    }
    auto statement = sql_prepare_statement(lease.get(), limit.of_default);
    statement->bind(default_role_id);
    statement->run();
    return statement->next() ? statement->get_uint64(0) : 0;
}

} // namespace

void user_component::load(const sql_row& row)
{
    id = row.get_uint64("id");
    set_flags(bit_active, row.get_bool("active"));
    avatar.store(row.get_uint8("avatar"));
    created = row.get_uint64("created");
    hash.assign(row.get_string_view("hash"));
    set_image_hash(row.get_string_view("image_hash"));
    image_height.store(row.get_uint32("image_height"));
    image_size.store(row.get_uint32("image_size"));
    image_width.store(row.get_uint32("image_width"));
    modified.store(row.get_uint64("modified"));
    set_name(row.get_string_view("name"));
}

void user_component::load(sql_row&& row)
{
    load(static_cast<const sql_row&>(row));
}

void user_component::clear()
{
    id = 0;
    created = 0;
    modified.store(0);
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
    const auto owner = get_entity();
    auto strand = owner ? owner->find<strand_component>() : nullptr;
    if (!strand || update_pending_.exchange(true))
        return;

    // The task holds the component: the user entity may be let go before the strand runs it.
    boost::asio::post(strand->get_strand(), [self = shared_from_this()] {
        // Cleared before the time is taken: a call from now on needs a write of its own.
        self->update_pending_.store(false);
        try {
            const auto now = static_cast<std::uint64_t>(system_milliseconds());
            const int changed = sql_update_where("user", {{true, "active"}, {now, "modified"}}, {self->id, "id"});
            if (changed > 0) {
                self->set_flags(bit_active, true);
                self->modified.store(now);
            }
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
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

std::uint64_t user_component::attachment_size() const
{
    return read_role_limit(attachment_size_limit, id);
}

std::uint32_t user_component::message_size() const
{
    return static_cast<std::uint32_t>(read_role_limit(message_size_limit, id));
}

std::uint32_t user_component::attachments() const
{
    return static_cast<std::uint32_t>(read_role_limit(attachments_limit, id));
}

std::uint64_t user_component::file_size() const
{
    return read_role_limit(file_size_limit, id);
}

std::uint64_t user_component::private_attachment_size() const
{
    return read_role_limit(private_attachment_size_limit, id);
}

std::uint64_t user_component::public_attachment_size() const
{
    return read_role_limit(public_attachment_size_limit, id);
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
