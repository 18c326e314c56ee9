#include "command/quantum/quantum_get_text_file_image_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "core/exception.h"
#include "db/table/quantum_text_file_table.h"
#include "message/quantum/quantum_get_text_file_image_request.h"
#include "message/quantum/quantum_get_text_file_image_response.h"
#include "server/content_store.h"

namespace tav {

verdict quantum_get_text_file_image_command::check(context& call) const
{
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_get_text_file_image_command::read(context& call) const
{
    const auto& request = *call.request;
    const std::string hash =
        quantum_text_file_hash(&call.connection(), request.file_id, request.text_id, request.quantum_id, true);
    if (hash.empty())
        return;
    const data_status read = call.store().read_whole(hash, call.response->image);
    if (read == data_status::error)
        throw exception("Unreadable stored preview");
    call.response->status = static_cast<std::uint8_t>(read);
}

template class command_frame<quantum_get_text_file_image_command, quantum_get_text_file_image_request,
                             quantum_get_text_file_image_response>;

} // namespace tav
