// The outcome of reading a client's frame, as the fuzz programs judge it: the message, or
// null for the errors the message readers document (msgpack's unpack and type errors, and
// "Invalid: " for a type its area does not know). Anything else escapes and is a finding.
#pragma once

#include "message/data.h"

#include <msgpack/object.hpp>
#include <msgpack/unpack.hpp>

#include <memory>
#include <stdexcept>
#include <string_view>

namespace tav::fuzz {

template <class Read>
std::shared_ptr<data> read_or_refuse(Read&& read)
{
    try {
        return read();
    } catch (const msgpack::unpack_error&) {
    } catch (const msgpack::type_error&) {
    } catch (const std::runtime_error& e) {
        if (!std::string_view(e.what()).starts_with("Invalid: "))
            throw;
    }
    return nullptr;
}

} // namespace tav::fuzz
