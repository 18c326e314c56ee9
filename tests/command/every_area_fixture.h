// The server of room_file_fixture (admin mode; Ada, Al and Bo; a public channel with two rooms
// and a secret one), with the quantum area routed and role 1 holding every right without a
// limit of its own, so that Al may post in every area; Al is a member of the quantum.
#pragma once

#include "command/quantum/quantum_dispatcher.h"
#include "command/room/room_file_fixture.h"
#include "message/quantum/quantum_add_user_request.h"
#include "message/quantum/quantum_add_user_response.h"

#include <cstdint>

namespace tav::test {

// An attachment header of `post`, in the place the post names (its user, room or quantum).
template <class Header, class Request>
Header header_in_place_of(const Request& post)
{
    Header header;
    header.id = 1;
    if constexpr (requires { header.user_id; })
        header.user_id = post.user_id;
    if constexpr (requires { header.room_id; }) {
        header.channel_id = post.channel_id;
        header.room_id = post.room_id;
    }
    if constexpr (requires { header.quantum_id; })
        header.quantum_id = post.quantum_id;
    return header;
}

class every_area_fixture : public room_file_fixture
{
public:
    void SetUp() override
    {
        room_file_fixture::SetUp();
        route_quantum_area(owner);
        set_permissions(1, 0xFFFFFFFF);
        run("UPDATE role SET message_size = 0, attachments = 0 WHERE id = 1");
        quantum_add_user_request join;
        join.id = 1;
        join.quantum_id = quantum_id;
        ASSERT_TRUE(a.ask<quantum_add_user_response>(join));
    }

    std::uint64_t quantum_id = 7;
};

} // namespace tav::test
