#include "command/note/note_checks.h"

#include "command/attachment_exchange.ipp"
#include "db/table/note_table.h"
#include "server/content_store.h"

namespace tav {

verdict require_note_owner(command_call& call, std::uint64_t note_id)
{
    return verdict::require(note_is_owner(&call.connection(), note_id, call.requester_id()));
}

data_status store_note_picture(command_call& call, const std::string& bytes, const std::string& digest,
                               file_write_claim& claim)
{
    if (bytes.empty())
        return data_status::none;
    const data_status stored = call.store_whole(bytes, digest, claim);
    return stored == data_status::none || stored == data_status::invalid_hash ? stored : data_status::exception;
}

} // namespace tav
