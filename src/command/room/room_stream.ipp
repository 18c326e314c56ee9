// The bodies of the room stream commands; included only by the .cpp of a command that
// instantiates one. See room_stream.h for the contract.
#pragma once

#include "command/room/room_stream.h"

#include "command/attachment_exchange.ipp"
#include "command/audio_stream.h"
#include "command/command_frame.ipp"
#include "command/download_stream.h"
#include "command/room/room_command.h"
#include "message/opus_data.h"
#include "net/opus_download_task.h"
#include "server/content_store.h"

namespace tav {

namespace room_stream {

// The request's stored file: 0 with its digest and length, or the status that refuses it.
template <class Derived, class Context>
data_status find_stored(Context& call, std::string& hash, std::uint64_t& size)
{
    hash = Derived::stored_hash(call);
    if (!content_store::valid_digest(hash))
        return data_status::invalid_object;
    return call.store().stored_size(hash, size);
}

} // namespace room_stream

template <class Derived, class Request, class Response>
verdict room_data_stream<Derived, Request, Response>::check(context& call) const
{
    if (!room_visible(call, call.request->room_id, call.request->channel_id))
        return verdict::refuse(data_status::invalid_access);
    const data_status found = room_stream::find_stored<Derived>(call, call.state.hash, call.state.size);
    if (found != data_status::none)
        return verdict::refuse(found);
    if (call.request->offset >= call.state.size)
        return verdict::answer();
    return verdict::proceed();
}

template <class Derived, class Request, class Response>
void room_data_stream<Derived, Request, Response>::read(context& call) const
{
    const auto& request = *call.request;
    const auto store = call.shared_store();
    call.response->remaining = call.state.size - request.offset;
    call.follow_answer(download_stream(store, call.socket(),
                                       {.path = store->stored_path(call.state.hash),
                                        .offset = request.offset,
                                        .end = call.state.size,
                                        .chunk_bytes = request.chunk_size}));
}

template <class Derived, class Request, class Response, class DataResponse>
verdict room_audio_stream<Derived, Request, Response, DataResponse>::check(context& call) const
{
    const auto& request = *call.request;
    if (!room_visible(call, call.request->room_id, call.request->channel_id))
        return verdict::refuse(data_status::invalid_access);
    // Refused here rather than failing on every frame of the stream.
    if (!opus_frame_duration(request.frame_duration))
        return verdict::refuse(data_status::invalid_request);
    std::string hash;
    std::uint64_t size = 0;
    const data_status found = room_stream::find_stored<Derived>(call, hash, size);
    if (found != data_status::none)
        return verdict::refuse(found);
    auto task = std::make_shared<opus_download_task>();
    task->path = call.store().stored_path(hash);
    task->bit_rate = request.bit_rate;
    task->buffer_duration = opus_download_task::audio_milliseconds(request.buffer_duration);
    task->position = request.position;
    task->frame_duration = opus_download_task::audio_milliseconds(request.frame_duration);
    // False with the file open only for a position past the end: a stream without packets.
    task->open();
    if (!task->is_open())
        return verdict::refuse(data_status::invalid_file);
    call.state.task = std::move(task);
    return verdict::proceed();
}

template <class Derived, class Request, class Response, class DataResponse>
void room_audio_stream<Derived, Request, Response, DataResponse>::read(context& call) const
{
    const auto& task = *call.state.task;
    auto& response = *call.response;
    response.channels = static_cast<std::uint32_t>(task.channels());
    response.packets = task.packets;
    response.frame_size = task.frame_size;
    response.sample_rate = task.sample_rate;
    response.file_sample_rate = static_cast<std::uint32_t>(task.file_sample_rate());
    // One data response per stream; each batch replaces the previous one's packets.
    auto data = std::make_shared<DataResponse>(call.request);
    call.follow_answer(audio_stream(call.shared_store(), call.socket(), call.state.task,
                                    [data](std::vector<std::shared_ptr<opus_data>> batch) {
                                        data->packets = std::move(batch);
                                        return data->serialize();
                                    }));
}

} // namespace tav
