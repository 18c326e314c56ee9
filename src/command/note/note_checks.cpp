#include "command/note/note_checks.h"

#include "command/attachment_exchange.ipp"
#include "command/command_call.h"
#include "command/record_bounds.h"
#include "command/text_checks.h"
#include "db/table/note_table.h"
#include "message/note/note_request.h"
#include "net/tcp_async_socket.h"
#include "server/content_store.h"

namespace tav {

namespace {

// A note at every bound: its text and cipher text, its signature, name, description,
// category, glyph and picture digest, its numbers and its files' records; the answer around
// it keeps its own fields and its widest padding (a block of 1,024 bytes).
constexpr std::uint64_t widest_note_record_bytes =
    2 * max_text_bytes + max_signature_bytes + note_request::max_name_bytes + note_request::max_description_bytes +
    2 * max_note_label_bytes + 64 + record_numbers_bytes + max_note_files * widest_file_record_bytes;
static_assert(widest_note_record_bytes + 4 * 1024 <= tcp_async_socket::max_message_size);
// A note at every bound is kept alone; the overview at its bound fits a frame beside its own
// fields and widest padding.
static_assert(widest_note_record_bytes <= note_overview_limit_bytes);
static_assert(note_overview_limit_bytes + 8 * 1024 <= tcp_async_socket::max_message_size);

} // namespace

verdict require_note_owner(command_call& call, std::uint64_t note_id)
{
    return verdict::require(note_is_owner(&call.connection(), note_id, call.requester_id()));
}

bool keep_within_note_bound(command_call& call, data_response& response, const char* command_name,
                            sql_connection& connection, const std::function<bool()>& write)
{
    const std::uint64_t owner = call.requester_id();
    const std::uint64_t before = note_weigh(&connection, owner);
    return keep_within_bound(call, response, command_name, connection, "note_weight", write, [&] {
        const std::uint64_t after = note_weigh(&connection, owner);
        return after > note_overview_limit_bytes && after > before;
    });
}

data_status check_note_room(command_call& call, std::uint64_t added)
{
    const std::uint64_t weight = note_weigh(&call.connection(), call.requester_id());
    return weight + added > note_overview_limit_bytes ? data_status::invalid_limit : data_status::none;
}

data_status check_note_writes(command_call& call, const note_writes& writes)
{
    const auto over = [](const std::string* field, std::uint64_t bound) { return field && field->size() > bound; };
    if (writes.text) {
        if (const data_status limited = check_text_limit(call, *writes.text, note_text_slack_bytes);
            limited != data_status::none)
            return limited;
    }
    const bool past = over(writes.signature, max_signature_bytes) || over(writes.cipher_text, max_text_bytes) ||
                      over(writes.category, max_note_label_bytes) || over(writes.glyph, max_note_label_bytes);
    return past ? data_status::invalid_limit : data_status::none;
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
