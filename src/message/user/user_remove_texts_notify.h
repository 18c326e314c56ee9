// A direct conversation was deleted; the acting user is the one who deleted it.
#pragma once

#include "message/user/user_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_remove_texts_request;

class user_remove_texts_notify final : public message_codec<user_remove_texts_notify, user_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_texts;

    static constexpr auto wire() { return fields<user_remove_texts_notify, user_notify>(); }

    user_remove_texts_notify();
    explicit user_remove_texts_notify(const std::shared_ptr<user_remove_texts_request>& request);
};

} // namespace tav
