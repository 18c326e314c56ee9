// The codec of one record class, derived from its wire field list, as `message_codec` is for
// messages: a record derives from `record_codec<itself>` and its .cpp instantiates it once,
//
//     template class tav::record_codec<tav::role_data>;
//
// which gives the record its `valid()` (the rules of its list) and its packed-size bound. A
// record whose validity spans fields overrides `valid()` and calls this one first.
#pragma once

#include "message/data_object.h"

#include <cstdint>

namespace tav {

template <class T>
class record_codec : public data_object
{
public:
    bool valid() const override;
    std::uint64_t packed_size() const override;
};

} // namespace tav
