// The stream that follows an audio answer: batches of Opus packets from an opened
// opus_download_task, each packed into the command's data response and written only after
// the previous write has completed; a batch without packets ends the stream, after which the
// session's next request is read. Encoding runs in the write completions, so one batch at a
// time waits to be written. A write that fails or a batch that cannot be made is logged and
// closes the connection. The session counts as busy (never idle for the sweep) until the
// stream ends. Start it from the answer's write completion (command_call::follow_answer), on
// the connection's strand.
#pragma once

#include "net/net_fwd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class content_store;
class opus_data;
class opus_download_task;

// Packs one batch into the data response's bytes; the same response object serves every
// batch of a stream.
using audio_batch_packer = std::function<std::string(std::vector<std::shared_ptr<opus_data>>)>;

// True for a packet duration Opus encodes, in the whole milliseconds requests carry.
bool opus_frame_duration(std::uint32_t milliseconds);

// Marks the session busy at once and answers the step that streams once the answer is out.
std::function<void()> audio_stream(const std::shared_ptr<content_store>& store,
                                   const std::shared_ptr<pqc_socket>& socket,
                                   std::shared_ptr<opus_download_task> task, audio_batch_packer pack);

} // namespace tav
