// The base of a message class that adds no field to its own base, only a type code: such a
// class is declared in one line of its area's header, and stays a named class so that a
// forward declaration still serves:
//
//     class room_get_request final : public fieldless_message<room_get_request, room_request, data_type::get> {};
//
// A response or notify that is built from a request also takes the constructor below:
//
//     class room_edit_response final : public fieldless_message<...> { using fieldless_message::fieldless_message; };
//
// The area's .cpp instantiates the codec as for any message class
// (`template class message_codec<room_get_request, room_request>;`).
#pragma once

#include "message/data_type.h"
#include "message/message_codec.h"
#include "message/wire_fields.h"

#include <memory>

namespace tav {

template <class T, class Base, data_type Type>
class fieldless_message : public message_codec<T, Base>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = Type;

    static constexpr auto wire() { return fields<T, Base>(); }

    fieldless_message() : message_codec<T, Base>(Type) {}

    // The answer or notify to `request`, with what its base copies from it (the request's id,
    // area and type, and the base's own ids). A notify keeps its own type whatever request it
    // reports, so that a client's factory always has a row for it.
    template <class Request>
    explicit fieldless_message(const std::shared_ptr<Request>& request) : message_codec<T, Base>(request)
    {
        this->type = code(Type);
    }
};

} // namespace tav
