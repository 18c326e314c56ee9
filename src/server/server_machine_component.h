// The checks that both network machines (TCP and UDP) apply to traffic: whether a global id
// is banned, whether a user may be served, and which session a session id names. They read
// the owner entity's ban set, configuration and session map under those components' own
// locks, so any worker thread may call them; a lock failure throws std::system_error. Also
// what the machine's last open could not do, for whoever started it.
#pragma once

#include "core/machine_component.h"
#include "net/net_fwd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace tav {

class user_component;

class server_machine_component : public async_machine_component
{
public:
    using async_machine_component::async_machine_component;
    ~server_machine_component() override;

    // The client with that global id is refused to the user (client_banned): the ban set names
    // it and the user is neither whitelisted nor an administrator. Without a profile the ban
    // set alone decides.
    bool is_banned(std::uint32_t global_id, const user_component* profile) const;
    // user_admitted: an administrator or a whitelisted user always; on a private server nobody
    // else; otherwise any user that is not blacklisted. False for an entity without a user
    // component.
    bool authorized(const std::shared_ptr<entity>& user) const;
    // The session under the id; empty when there is none.
    std::shared_ptr<socket_session> get_session(std::string_view id) const;

    // Why the last open failed (the text of what it threw), empty when it succeeded. Set by
    // open before it runs the start handler: read it once that handler has run. A text, not
    // the exception: whoever started the machine throws it on its own thread.
    const std::optional<std::string>& open_failure() const { return open_failure_; }

protected:
    // The address both machines open on, as their failures name it: every address of both
    // stacks, at the port ("[::]:4000").
    static std::string any_address(std::uint16_t port);
    // Throws tav::exception "The <endpoint> could not <step> <address> (<reason>)" when the
    // step of an open failed.
    static void check_open_step(const boost::system::error_code& error, std::string_view endpoint,
                                std::string_view step, std::string_view address);

    std::optional<std::string> open_failure_;
};

} // namespace tav
