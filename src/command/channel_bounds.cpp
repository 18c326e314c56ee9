#include "command/channel_bounds.h"

#include "command/command_call.h"
#include "command/command_frame.h"
#include "command/server/role_checks.h"
#include "db/table/channel_table.h"
#include "message/data_response.h"
#include "net/tcp_async_socket.h"

namespace tav {

// A frame holds the overview's tree with its own fields and widest padding beside it, and a
// secret channel's read with its members and its share beside it.
static_assert(channel_tree_limit_bytes + 8 * 1024 <= tcp_async_socket::max_message_size);
static_assert(channel_member_limit * 4'500 + channel_share_limit_bytes + 200 * 1024 <=
              tcp_async_socket::max_message_size);
// That fifth holds every role at its widest, and the answer's own fields and widest padding.
static_assert(max_roles * widest_role_record_bytes + 8 * 1024 <= 200 * 1024);

bool keep_within_channel_bounds(command_call& call, data_response& response, const char* command_name,
                                sql_connection& connection, std::uint64_t channel_id,
                                const std::function<std::uint64_t()>& write)
{
    const channel_tree_weight before = channel_tree_weigh(&connection, channel_id);
    std::uint64_t touched = 0;
    return keep_within_bound(
        call, response, command_name, connection, "channel_tree",
        [&] {
            touched = write();
            return touched != 0;
        },
        [&] {
            const channel_tree_weight after = channel_tree_weigh(&connection, touched);
            return (after.whole > channel_tree_limit_bytes && after.whole > before.whole) ||
                   (after.channel > channel_share_limit_bytes && after.channel > before.channel);
        });
}

} // namespace tav
