/*
 * Reads and validates the Redis settings, and keeps returned connections on a list that serves as
 * a stack. pop takes from the back, where push puts them, and connects anew when the list is
 * empty. The mutex guards the list alone; the settings are read without it, which is why they must
 * be final before threads share the pool.
 */
#include "db/redis/redis_connection_pool.h"

#include "db/redis/redis_connection.h"
#include "db/redis/redis_exception.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace tav {

namespace {

// An unset variable becomes an empty string, since a std::string must not be built from a null
// pointer.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Returns a view into the argument, which must outlive it; a text of blanks alone gives an empty
// view.
std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A whole decimal number within [minimum, maximum], or nothing.
bool parse_number(std::string_view text, std::int64_t minimum, std::int64_t maximum, std::int64_t& value)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are removed first: "
    // +6379 " is read as 6379.
    text = trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Requiring ptr to reach the end rejects trailing characters, as in 63x. An out-of-range
    // number may already be stored in value, so callers use it only after true.
    return !text.empty() && ec == std::errc() && ptr == end && value >= minimum && value <= maximum;
}

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

void require_timeout(std::int32_t timeout_seconds)
{
    if (timeout_seconds < 1)
        throw redis_exception(0, "Invalid Redis time-out " + std::to_string(timeout_seconds) + ": at least 1 second");
}

} // namespace

std::uint16_t redis_parse_port(std::string_view name, std::string_view text)
{
    std::int64_t value = 0;
    if (!parse_number(text, 1, std::numeric_limits<std::uint16_t>::max(), value))
        throw redis_exception(0, "Invalid " + std::string(name) + " " + quoted(text) + ": expected a port from 1 to 65535");
    // The range check above makes this cast lossless.
    return static_cast<std::uint16_t>(value);
}

std::int32_t redis_parse_timeout(std::string_view name, std::string_view text)
{
    std::int64_t value = 0;
    if (!parse_number(text, 1, std::numeric_limits<std::int32_t>::max(), value))
        throw redis_exception(0, "Invalid " + std::string(name) + " " + quoted(text) +
                                     ": expected a whole number of seconds from 1 to 2147483647");
    return static_cast<std::int32_t>(value);
}

// A port or time-out left unset keeps the member's default, 6379 and 1 second. Host and password
// are taken as they stand, without trimming.
redis_connection_pool::redis_connection_pool()
    : host_(environment("REDIS_HOST")), password_(environment("REDIS_PASSWORD"))
{
    // An empty setting counts as unset.
    if (const auto port = environment("REDIS_PORT"); !trim(port).empty())
        port_ = redis_parse_port("REDIS_PORT", port);
    if (const auto timeout = environment("REDIS_TIMEOUT_SECONDS"); !trim(timeout).empty())
        timeout_ = redis_parse_timeout("REDIS_TIMEOUT_SECONDS", timeout);
}

redis_connection_pool::redis_connection_pool(std::string host, std::string password, std::uint16_t port,
                                             std::int32_t timeout_seconds)
{
    configure(std::move(host), std::move(password), port, timeout_seconds);
}

redis_connection_pool::~redis_connection_pool() = default;

void redis_connection_pool::configure(std::string host, std::string password, std::uint16_t port,
                                      std::int32_t timeout_seconds)
{
    // Checked before any assignment, so a refused time-out leaves all former settings in place.
    require_timeout(timeout_seconds);
    host_ = std::move(host);
    password_ = std::move(password);
    port_ = port;
    timeout_ = timeout_seconds;
}

std::shared_ptr<redis_connection> redis_connection_pool::pop()
{
    {
        std::unique_lock lock(mutex_);
        if (!idle_.empty())
        {
            // Moved out before pop_back destroys the list node; from here on the pool holds no
            // reference to the connection.
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
    }
    // Outside the lock: a slow connect must not hold up other lessees.
    return std::make_shared<redis_connection>(host_, password_, port_, timeout_);
}

void redis_connection_pool::push(std::shared_ptr<redis_connection> connection)
{
    std::unique_lock lock(mutex_);
    idle_.push_back(std::move(connection));
}

bool redis_connection_pool::empty() const
{
    // The answer can be outdated once the lock is released, so it does not promise that the next
    // pop finds an idle connection.
    std::shared_lock lock(mutex_);
    return idle_.empty();
}

std::size_t redis_connection_pool::size() const
{
    std::shared_lock lock(mutex_);
    return idle_.size();
}

void redis_connection_pool::clear()
{
    // Declared outside the locked block so that the connections are released after the mutex, and
    // closing sockets does not hold up other threads. Leased connections are not on the list and
    // are unaffected.
    std::list<std::shared_ptr<redis_connection>> dropped;
    {
        std::unique_lock lock(mutex_);
        dropped.swap(idle_);
    }
}

// Initialisation of the local static is thread-safe. If the constructor throws, the pool counts as
// not built and the next call tries again.
redis_connection_pool& redis_get_pool()
{
    // Built on first use, not during static initialisation, so a bad setting surfaces as an
    // exception that start-up can report.
    static redis_connection_pool pool;
    return pool;
}

} // namespace tav
