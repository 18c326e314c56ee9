// The two stream bodies of the room area, shared by room files and the attachments of room
// texts: the stored bytes from an offset (room_data_stream) and the stored file as Opus audio
// (room_audio_stream). A command declares its role permission (the admin flag passes) and
// where its stored hash is found:
//
//     class room_get_file_data_command final
//         : public room_data_stream<room_get_file_data_command, room_get_file_data_request,
//                                   room_get_file_data_response>
//     {
//     public:
//         static constexpr command_settings settings{.required_permission = permissions::room_file_read};
//         // The digest of the request's object in the request's room; empty when there is none.
//         static std::string stored_hash(context& call);
//     };
//
// The audio body also names the data response its batches travel in. Both answer 3 without
// room access, 8 for an object not of the request's room or without a stored digest, 13 for
// a stored file that is missing or empty (or, for audio, not sound); the audio body answers
// 9 for a packet duration Opus cannot encode. The bodies live in room_stream.ipp, included
// by the .cpp of each command that instantiates one.
#pragma once

#include "command/command_frame.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class opus_download_task;

struct room_data_state
{
    std::string hash;
    std::uint64_t size = 0;
};

struct room_audio_state
{
    std::shared_ptr<opus_download_task> task;
};

template <class Derived, class Request, class Response>
class room_data_stream : public command_frame<Derived, Request, Response, room_data_state>
{
public:
    using context = typename command_frame<Derived, Request, Response, room_data_state>::context;

    // An offset at or past the end answers at once: status 0 and nothing remaining.
    verdict check(context& call) const;
    void read(context& call) const;
};

template <class Derived, class Request, class Response, class DataResponse>
class room_audio_stream : public command_frame<Derived, Request, Response, room_audio_state>
{
public:
    using context = typename command_frame<Derived, Request, Response, room_audio_state>::context;

    // Opens the stored file and the encoder, so that a file that is no sound is refused.
    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
