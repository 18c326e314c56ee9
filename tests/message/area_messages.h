// The scaffold the per-area message tests share: messages with the data part of the wire
// examples, the table of the bytes their bodies open with, and frames built around a body
// for the factory to read or refuse.
#pragma once

#include "message_test_util.h"

#include "message/data.h"
#include "message/data_factory.h"
#include "message/data_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

namespace tav::test {

using maker = std::function<std::shared_ptr<data>()>;

// A message with the data part of the wire examples: id 7, timestamp 300.
template <class T>
std::shared_ptr<T> stamped()
{
    auto message = std::make_shared<T>();
    message->id = 7;
    message->timestamp = 300;
    return message;
}

template <class T>
maker plain()
{
    return [] { return stamped<T>(); };
}

// A message and the bytes (in hex) its body opens with: the nesting of its parts.
struct opening
{
    const char* name;
    maker make;
    const char* bytes;
};

inline void expect_openings(std::initializer_list<opening> rows)
{
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string expected = row.bytes;
        EXPECT_EQ(hex(body_of(*row.make())).substr(0, expected.size()), expected);
    }
}

// The body behind a header of the given kind, area, type and version.
inline std::string frame(std::uint16_t kind, std::uint16_t area, std::uint16_t type, const std::string& body,
                         std::uint16_t version = 1)
{
    std::string out;
    message_packer packer(out);
    data_header(type, area, kind, version).msgpack_pack(packer);
    return out + body;
}

// What the factory throws for the frame, or "no error".
inline std::string error_text(const std::string& frame_bytes)
{
    try {
        make_data(frame_bytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace tav::test
