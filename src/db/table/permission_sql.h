// The rules of rights and sight inside SQL texts, written once: a user's role permissions (the
// test of user_has_permission as one condition), who sees a channel and who may manage it.
// Every channel and room check and every audience of theirs is built from these, so that who
// may act, who sees and who is told follow one rule. `user` is an SQL expression: "?" (bound
// by the caller at each place it appears) or a column such as "u.id".
#pragma once

#include <string>
#include <string_view>

namespace tav {

// One of the user's roles holds every bit of the mask, or role 1, which counts for every
// user, holds them. Binds `user`, then the mask twice.
std::string holds_permission_sql(std::string_view user);

// The user sees the channel `c`: a public one always; a secret one as a direct member, as the
// holder of a role linked to it, or as its owner holding the secret-channel bit. Binds `user`
// four times, then the secret-channel bit twice.
std::string sees_channel_sql(std::string_view user);

// The user may manage the channel `c`: a public one with the public-channel bit; a secret one
// with the secret-channel bit as its owner, a direct member or the holder of a linked role.
// Binds `user`, the public-channel bit twice, `user`, the secret-channel bit twice, then
// `user` three times.
std::string manages_channel_sql(std::string_view user);

} // namespace tav
