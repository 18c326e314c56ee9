// Who talks where: the participants of the loaded rooms' voice sessions, by the rooms'
// channel. For a change that may take the sight of many channels from many users: it ends
// the voice at stake first, in the channels someone talks in, before it reads the others.
// Reads no database and walks only the rooms in voice (room_map_component::voiced); each
// session's read lock is held only while its ids are copied. Any
// thread; nothing throws but allocation.
#pragma once

#include <cstdint>
#include <map>
#include <set>

namespace tav {

// The user ids in a voice session of each channel's loaded rooms; a channel where nobody
// talks is absent.
std::map<std::uint64_t, std::set<std::uint64_t>> voice_participants_by_channel();

} // namespace tav
