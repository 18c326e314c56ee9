// The trimming the room add and edit requests, and the direct text and note uploads, apply to
// a plain (not ciphered) name before a command sees it. Ciphered names are bytes and are never trimmed; the callers decide which
// a name is.
#pragma once

#include <string>

namespace tav {

// Removes white space (space, tab, line feed, vertical tab, form feed, carriage return) from
// the end and then from the start; a name of only white space becomes empty.
void trim_plain_name(std::string& name);

} // namespace tav
