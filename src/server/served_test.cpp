/*
 * Answers whether a user is admitted and whether a device's client is banned, from a configuration
 * and ban set looked up once at construction. Without a global entity both stay null.
 */
#include "server/served_test.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "db/table/config_component.h"
#include "server/device_component.h"
#include "server/user_admitted.h"
#include "server/user_ban_set_component.h"
#include "server/user_component.h"

namespace tav {

served_test::served_test()
    : config_(global_entity ? global_entity->get<config_component>() : nullptr),
      bans_(global_entity ? global_entity->get<user_ban_set_component>() : nullptr)
{
    // An empty set is dropped here, so banned passes null for each device; a ban added later is
    // seen by the next served_test.
    if (bans_ && bans_->empty())
        bans_.reset();
}

std::shared_ptr<user_component> served_test::admitted(const std::shared_ptr<entity>& user) const
{
    auto profile = user ? user->get<user_component>() : nullptr;
    return profile && user_admitted(*profile, config_.get()) ? profile : nullptr;
}

bool served_test::banned(const user_component& profile, const std::shared_ptr<entity>& device) const
{
    const auto where = device->get<device_component>();
    return where && client_banned(profile, where->global_id, bans_.get());
}

} // namespace tav
