// What a role may hold, so that every answer that lists roles fits one frame: the roles
// listing (every role), a channel's read (its roles beside its members and rooms) and a
// user's record (the user's roles). There are at most `max_roles` roles, a role's name is at
// most `max_role_name_bytes`, and no role grants more than any text may carry. Stateless; any
// thread.
#pragma once

#include "message/data_status.h"

#include <cstdint>
#include <string>

namespace tav {

inline constexpr std::uint64_t max_roles = 256;
inline constexpr std::uint64_t max_role_name_bytes = 128;
// A role's record at every bound: its numbers with their headers, and its name.
inline constexpr std::uint64_t widest_role_record_bytes = 160 + max_role_name_bytes;

// The values a role's creation or edit writes, by whether it writes them.
struct role_writes
{
    const std::string* name = nullptr;
    const std::uint32_t* message_size = nullptr;
    const std::uint32_t* attachments = nullptr;
};

// 7 for a name over max_role_name_bytes, a message size over max_role_message_size or an
// attachment count over max_text_attachments; else 0.
data_status check_role_writes(const role_writes& writes);

} // namespace tav
