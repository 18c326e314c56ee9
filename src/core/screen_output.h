// The one way onto the screen: the console's screens and the screen log's lines are written
// through here, whole and one at a time on each output, so that neither breaks into the other
// where they meet, and a write waits only for those to its own output. Standard output
// and standard error are written with the system's own writes, never through their streams'
// buffers: what the output cannot take (its reader gone) is dropped, where a stream would keep
// it and pile every later write onto it. Any thread.
#pragma once

#include <iosfwd>
#include <string_view>

namespace tav {

// Writes the text to the stream, under its output's lock; a standard stream's
// descriptor is written directly, until all of the text is taken or a write fails, which drops
// the rest. Any other stream (a test's) is written and flushed, its failure cleared first.
// Never throws.
void screen_write(std::ostream& out, std::string_view text) noexcept;

} // namespace tav
