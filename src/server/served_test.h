// Whom the server serves now, by the request loop's own tests, for the fan-out's delivery: the
// devices of a user it no longer admits, and a device that is a banned client, get nothing,
// neither a datagram nor a copy in the ring, so a user admitted again never collects what was
// said while it was shut out. Made per delivery on any thread. The flags and the privacy are
// atomic; the ban set's read lock is the only lock taken, never while a map's or a ring's is
// held, and not at all per device while nothing is banned.
#pragma once

#include <memory>

namespace tav {

class config_component;
class entity;
class user_ban_set_component;
class user_component;

class served_test
{
public:
    // The owner entity's configuration and ban set, as they are now.
    served_test();

    // The user's profile when the server admits the user now; else nothing.
    std::shared_ptr<user_component> admitted(const std::shared_ptr<entity>& user) const;
    // A device of an admitted user whose client the ban set names.
    bool banned(const user_component& profile, const std::shared_ptr<entity>& device) const;

private:
    std::shared_ptr<config_component> config_;
    std::shared_ptr<user_ban_set_component> bans_;
};

} // namespace tav
