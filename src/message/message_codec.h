// The codec of one message class, derived from its wire field list. A message class derives
// from `message_codec<itself, its base>` instead of from its base directly:
//
//     class room_get_request final : public message_codec<room_get_request, room_request>
//
// and its .cpp instantiates the codec once, which is all the code its pack, unpack, packed
// size and `valid()` (its base's, then the rules of its own list) need:
//
//     template class tav::message_codec<tav::room_get_request, tav::room_request>;
//
// A class that forgets the line fails to link rather than packing its base's part. The
// member bodies live in the codec's internal header, so MessagePack stays out of this one.
#pragma once

#include "message/message_fwd.h"

#include <cstdint>

namespace tav {

template <class T, class Base>
class message_codec : public Base
{
public:
    using Base::Base;

    void pack(message_packer& out) const override;
    void unpack_body(const message_object& body) override;
    std::uint64_t packed_size() const override;
    bool valid() const override;
};

} // namespace tav
