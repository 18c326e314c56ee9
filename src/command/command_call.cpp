/*
 * Carries what one request needs while its command runs: the user and socket, a database
 * connection, and the digests of files stored on the way. Digests gathered by store_whole and
 * note_stored stay in stored_ until keep_stored empties it; whatever is left when the call is
 * destroyed goes to the content store for removal.
 */
#include "command/command_call.h"

#include "core/entity.h"
#include "core/exception.h"
#include "core/file_write_claim.h"
#include "core/global_entity.h"
#include "core/log.h"
#include "db/sql_connection_proxy.h"
#include "db/table/user_permission_table.h"
#include "server/content_store.h"
#include "server/user_component.h"

namespace tav {

command_call::command_call(std::shared_ptr<entity> user, std::shared_ptr<pqc_socket> socket)
    : user_(std::move(user)), socket_(std::move(socket))
{
}

command_call::~command_call()
{
    // The derived context's state, with its claims, is gone by now.
    if (stored_.empty())
        return;
    // Given back first, so that the call holds no database connection while the store removes the
    // files.
    release_lease();
    // An exception leaving a destructor would end the process, and shared_store throws when it
    // finds no store, so a failure is only logged.
    try {
        shared_store()->remove(std::move(stored_));
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
    }
}

user_component& command_call::requester() const
{
    const auto component = user_ ? user_->get<user_component>() : nullptr;
    if (!component)
        throw exception("Missing user component");
    return *component;
}

std::uint64_t command_call::requester_id() const
{
    return requester().id;
}

bool command_call::is_admin() const
{
    return requester().is_admin();
}

std::string command_call::user_name() const
{
    const auto component = user_ ? user_->get<user_component>() : nullptr;
    return component ? component->get_name() : std::string();
}

std::shared_ptr<content_store> command_call::shared_store() const
{
    // The global entity is the fallback, also for a call without a user.
    auto found = user_ ? user_->find<content_store>() : nullptr;
    if (!found && global_entity)
        found = global_entity->find<content_store>();
    if (!found)
        throw exception("Missing content store");
    return found;
}

data_status command_call::read_picture(std::string_view digest, std::string& bytes) const
{
    const data_status read = store().read_whole(digest, bytes);
    if (read == data_status::error)
        throw exception("Unreadable stored picture");
    return read;
}

data_status command_call::store_whole(std::string_view bytes, std::string_view digest, file_write_claim& claim)
{
    const data_status stored = store().store_whole(bytes, digest, claim);
    // The claim decides, not the returned status.
    if (!claim.empty())
        note_stored(std::string(digest));
    return stored;
}

void command_call::note_stored(std::string digest)
{
    stored_.push_back(std::move(digest));
}

sql_connection& command_call::connection()
{
    if (!lease_)
        lease_ = std::make_unique<sql_connection_proxy>();
    return *lease_->get();
}

void command_call::release_lease()
{
    lease_.reset();
}

bool command_call::allowed(std::uint64_t mask)
{
    // For an admin the check stops here and takes no lease; for others the lease stays held
    // afterwards.
    return is_admin() || user_has_permission(&connection(), requester_id(), mask);
}

} // namespace tav
