// One session row kept in Redis: a plain record, handed out by shared pointer; every read
// makes a new row. `key` names the row in Redis and is not part of the stored value.
#pragma once

#include <boost/asio/ip/address.hpp>

#include <cstdint>
#include <string>

namespace tav {

class session_row
{
public:
    void clear();

    std::uint64_t id = 0;
    std::uint16_t port = 0;
    boost::asio::ip::address address = boost::asio::ip::address_v4::any();
    std::string key;
    std::string text1;
    std::string text2;
    std::string text3;
    std::string text4;
    std::string text5;
};

} // namespace tav
