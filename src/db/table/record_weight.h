// What a record weighs in an answer, as the weight tables count it: its packed bound with its
// texts empty, then each text's bytes. Stateless; nothing here throws.
#pragma once

#include <cstdint>

namespace tav {

class data_object;

// A record's packed bound with every text and list empty, each text's and list's header
// counted at its widest (5 bytes, 1 counted in the empty bound): what the record weighs
// besides its texts' bytes.
std::uint64_t record_bytes_without_texts(const data_object& empty, std::uint64_t texts_and_lists);

} // namespace tav
