#include "message_test_util.h"

#include "message/data_header.h"

#include <array>
#include <stdexcept>

namespace tav {

template class message_codec<test::ping_request, data_request>;
template class message_codec<test::records_response, data_response>;

namespace test {

std::string bytes(std::string_view hex)
{
    std::string out;
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ')
            continue;
        else
            throw std::invalid_argument("not hex");
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xf]);
    }
    return out;
}

namespace {

constexpr message_route routes[] = {route<ping_request>(), route<records_response>()};

} // namespace

std::span<const message_route> test_routes()
{
    return routes;
}

std::shared_ptr<data> make_test_message(std::string_view frame)
{
    std::size_t offset = 0;
    const auto header_object = unpack_bounded(frame.data(), frame.size(), offset);
    data_header header;
    header.msgpack_unpack(message_object(header_object.get()));
    const auto body = unpack_bounded(frame.data(), frame.size(), offset);
    return make_area_message(header, message_object(body.get()), routes);
}

} // namespace test
} // namespace tav
