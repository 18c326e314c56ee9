// The stream that follows a download answer: a stored file from an offset to its end, in
// chunks of at most what one frame carries (the client's chunk size clamped), one chunk in
// flight, each a raw sealed frame. After the last chunk the session's next request is read;
// a chunk that cannot be read or written is logged and closes the connection. The session
// counts as busy (never idle for the sweep) until the stream ends. Start it from the
// answer's write completion (command_call::follow_answer), on the connection's strand.
#pragma once

#include "message/data_status.h"
#include "net/net_fwd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class content_store;

struct download_plan
{
    std::string path;
    std::uint64_t offset = 0;
    // The file's length: one past the last byte sent.
    std::uint64_t end = 0;
    // As the client asked; clamped to content_store::max_frame_bytes.
    std::uint64_t chunk_bytes = 0;
};

// The plan for a stored file from `offset`, in pieces of `chunk_bytes`: 13 when the file is
// missing or empty or has no byte at `offset`.
data_status plan_download(const content_store& store, std::string_view digest, std::uint64_t offset,
                          std::uint64_t chunk_bytes, download_plan& plan);

// Marks the session busy at once and answers the step that streams once the answer is out.
std::function<void()> download_stream(const std::shared_ptr<content_store>& store,
                                      const std::shared_ptr<pqc_socket>& socket, download_plan plan);

} // namespace tav
