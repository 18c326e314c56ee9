// A notification that is only stored and never packed: what the ring tests push.
#pragma once

#include "message/data_notify.h"

#include <cstdint>
#include <memory>

namespace tav::test {

class stored_notify final : public data_notify
{
public:
    void pack(message_packer&) const override {}
    void unpack_body(const message_object&) override {}
};

inline std::shared_ptr<data_notify> notify_at(std::uint64_t timestamp)
{
    auto notify = std::make_shared<stored_notify>();
    notify->timestamp = timestamp;
    return notify;
}

} // namespace tav::test
