// The HTTP/1.1 messages of the web clients: Beast's string-body request and response, and
// the small result a response turns into. Included only where requests are built or
// responses read (Beast's message headers stay out of everything else). Filled by one thread.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

// HTTP/1.1, no method, empty target, no fields, empty body: the caller fills it in, and the
// socket writes it unchanged.
class http_request : public boost::beast::http::request<boost::beast::http::string_body>
{
public:
    http_request() { version(11); }
};
using https_request = http_request;

struct http_result
{
    std::string body;
    std::int32_t status = 0;

    bool valid() const { return status >= 200 && status < 300; }
    bool invalid() const { return !valid(); }
};

// Views into the response it came from, which must outlive it.
struct https_result
{
    std::string_view body;
    std::int32_t status = 0;

    bool valid() const { return status >= 200 && status < 300; }
    bool invalid() const { return !valid(); }
};

// HTTP/1.1 status 200 until a read fills it; after a failed read it stays so, so the caller
// tests the error code first.
class http_response : public boost::beast::http::response<boost::beast::http::string_body>
{
public:
    http_response()
    {
        version(11);
        result(boost::beast::http::status::ok);
    }

    http_result to_result() const { return {body(), static_cast<std::int32_t>(result_int())}; }
    https_result to_view_result() const { return {body(), static_cast<std::int32_t>(result_int())}; }
};
using https_response = http_response;

} // namespace tav
