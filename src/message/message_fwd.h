// Forward declarations of the message layer, for headers that only pass messages, records
// and the codec's handles by reference or shared pointer.
#pragma once

#include <memory>

namespace tav {

class data;
class data_request;
class data_response;
class data_notify;
class data_object;
class data_header;
class data_list;

// The codec's two handles, defined only in the codec's internal header so that MessagePack
// stays out of every message header: a packer appending to a byte string, and one
// unpacked MessagePack object.
class message_packer;
class message_object;

using data_ptr = std::shared_ptr<data>;

} // namespace tav
