// A dispatcher seam for tests: the shipped dispatcher leaves the quantum area unrouted, and a
// test puts this one in its place to reach the quantum commands.
#pragma once

#include "command/command_component_impl.h"
#include "command/quantum/quantum_commands.h"
#include "core/entity.h"
#include "message/data.h"
#include "message/data_area.h"
#include "message/data_factory.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_request.h"

#include <atomic>
#include <memory>
#include <string_view>

namespace tav::test {

// The test-only road to the quantum commands. The shipped dispatcher leaves area 9 unrouted;
// this one routes it through the quantum table and hands everything else to the shipped one.
// No client can send type 3006 (the factory builds no request of it): while
// `next_remove_texts` is set, the next quantum request is taken as one, with its ids.
class quantum_dispatcher final : public command_component
{
public:
    using command_component::command_component;

    bool execute_tcp(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& socket,
                     const std::shared_ptr<data>& message) override
    {
        auto request = message;
        if (message->area == code(data_area::quantum) && next_remove_texts.exchange(false)) {
            auto retyped = std::make_shared<quantum_request>(data_type::remove_texts);
            retyped->id = message->id;
            retyped->quantum_id = std::dynamic_pointer_cast<quantum_request>(message)->quantum_id;
            request = retyped;
        }
        if (request->area == code(data_area::quantum))
            for (const auto& route : quantum_commands())
                if (route.type == request->type)
                    return route.execute(user, socket, request);
        return shipped.execute_tcp(user, socket, request);
    }

    std::shared_ptr<data> execute_udp(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& connection,
                                      const udp_endpoint& sender, const std::shared_ptr<data>& request) override
    {
        return shipped.execute_udp(user, connection, sender, request);
    }

    std::atomic<bool> next_remove_texts{false};

private:
    command_component_impl shipped{nullptr};
};

// The answer in a frame. The catalogue builds no response of type 3006 from a frame (only the
// server makes one), so a test reads that one with its own class.
inline std::shared_ptr<data> read_answer(std::string_view frame)
{
    if (frame.size() > 6 && static_cast<unsigned char>(frame[1]) == 0x02 &&
        frame.substr(2, 4) == std::string_view("\x09\xcd\x0b\xbe", 4)) {
        auto answer = std::make_shared<quantum_remove_texts_response>();
        answer->deserialize(frame);
        return answer;
    }
    return make_data(frame);
}

inline std::shared_ptr<quantum_dispatcher> route_quantum_area(const std::shared_ptr<entity>& owner)
{
    auto seam = std::make_shared<quantum_dispatcher>(owner);
    owner->set(type_key<command_component>, seam);
    return seam;
}

} // namespace tav::test
