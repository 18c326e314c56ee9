#include "db/redis/session_store.h"

#include "core/log.h"
#include "db/redis/redis_command.h"
#include "db/redis/redis_connection_proxy.h"
#include "db/redis/session_row.h"

#include <msgpack.hpp>

#include <mutex>

namespace tav {

namespace {

std::mutex prefix_mutex;
std::string prefix = "tavrine:session:";

std::string redis_key(std::string_view key)
{
    return session_store_prefix() + std::string(key);
}

void log_failure(const std::exception& e)
{
    log_exception(log_level::error, e);
}

// Runs the operation on a lease of its own. A lease that cannot be had throws; a failing
// command or an unreadable value is logged and answers `fallback`.
template <typename Result, typename Operation>
Result on_lease(Result fallback, Operation operation)
{
    redis_connection_proxy proxy;
    try
    {
        redis_command command(proxy.connection());
        return operation(command);
    }
    catch (const std::exception& e)
    {
        log_failure(e);
    }
    return fallback;
}

} // namespace

std::string session_store_prefix()
{
    std::lock_guard lock(prefix_mutex);
    return prefix;
}

void session_store_set_prefix(std::string_view value)
{
    std::lock_guard lock(prefix_mutex);
    prefix.assign(value);
}

std::string session_store_pack(const session_row& row)
{
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    // msgpack-c always picks the shortest integer and string forms.
    packer.pack_uint64(row.id);
    packer.pack_uint16(row.port);
    packer.pack(row.address.to_string());
    packer.pack(row.text1);
    packer.pack(row.text2);
    packer.pack(row.text3);
    packer.pack(row.text4);
    packer.pack(row.text5);
    return std::string(buffer.data(), buffer.size());
}

std::shared_ptr<session_row> session_store_unpack(std::string_view key, std::string_view value)
{
    // A row holds only integers and texts: no array or map may make the reader allocate, and
    // no text can be longer than the value itself.
    const msgpack::unpack_limit limit(0, 0, value.size(), value.size(), 0, 1);
    std::size_t offset = 0;
    auto next = [&] { return msgpack::unpack(value.data(), value.size(), offset, nullptr, nullptr, limit); };

    auto row = std::make_shared<session_row>();
    row->key.assign(key);
    // Negative ids are taken as their two's-complement bit pattern.
    row->id = static_cast<std::uint64_t>(next().get().as<std::int64_t>());
    row->port = next().get().as<std::uint16_t>();
    row->address = boost::asio::ip::make_address(next().get().as<std::string>());
    row->text1 = next().get().as<std::string>();
    row->text2 = next().get().as<std::string>();
    row->text3 = next().get().as<std::string>();
    row->text4 = next().get().as<std::string>();
    row->text5 = next().get().as<std::string>();
    return row;
}

void session_store_set(const session_row& row)
{
    redis_connection_proxy proxy;
    redis_command command(proxy.connection());
    const auto value = session_store_pack(row);
    command.set(redis_key(row.key), value, session_store_expiry_seconds);
}

std::shared_ptr<session_row> session_store_get(std::string_view key)
{
    if (key.empty())
        return nullptr;
    return on_lease(std::shared_ptr<session_row>(), [&](redis_command& command) -> std::shared_ptr<session_row> {
        const auto value = command.get(redis_key(key));
        return value.empty() ? nullptr : session_store_unpack(key, value);
    });
}

std::vector<std::shared_ptr<session_row>> session_store_get_all()
{
    std::vector<std::shared_ptr<session_row>> rows;
    try
    {
        on_lease(0, [&](redis_command& command) {
            const auto start = session_store_prefix();
            for (const auto& key : command.scan(redis_escape_pattern(start) + "*"))
                rows.push_back(session_store_get(std::string_view(key).substr(start.size())));
            return 0;
        });
    }
    catch (const std::exception& e)
    {
        log_failure(e);
    }
    return rows;
}

bool session_store_exists(std::string_view key)
{
    return on_lease(false, [&](redis_command& command) { return command.exists(redis_key(key)); });
}

void session_store_expire(std::string_view key)
{
    on_lease(0, [&](redis_command& command) {
        command.expire(redis_key(key), session_store_expiry_seconds);
        return 0;
    });
}

void session_store_remove(std::string_view key)
{
    on_lease(0, [&](redis_command& command) {
        command.del(redis_key(key));
        return 0;
    });
}

void session_store_flush()
{
    on_lease(0, [&](redis_command& command) {
        // Only the store's own rows: the server may hold other data in any database.
        for (const auto& key : command.scan(redis_escape_pattern(session_store_prefix()) + "*"))
            command.del(key);
        return 0;
    });
}

} // namespace tav
