// The running server's copy of one user: the row fields needed on every request and a word
// of access flags decided while the server runs. One per user entity, shared by all of the
// user's sessions. `hash`, `id` and `created` are set before the entity is shared (the user
// map is keyed by the first two) and only read afterwards; every other field may be read and
// written from any worker thread: the flags, numbers and `modified` are atomic, the name and
// image hash sit behind a small lock and are copied out. The role reads take the caller's
// leased connection, or lease their own, and let sql_exception through; update never throws.
#pragma once

#include "core/clock.h"
#include "core/component.h"
#include "core/permissions.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tav {

class sql_connection;
class user_data;

class user_component : public component, public std::enable_shared_from_this<user_component>
{
public:
    // Bits of `flags`; bits 3, 4 and 6 and above are never set.
    static constexpr std::uint32_t bit_active = 0x01;      // the row's `active`, as last known
    static constexpr std::uint32_t bit_admin = 0x02;       // a server administrator
    static constexpr std::uint32_t bit_blacklisted = 0x04; // listed on a public server
    static constexpr std::uint32_t bit_whitelisted = 0x20; // admitted to a private server

    using component::component;

    // The user's own columns, as the user table reads them. Of the flags only the active bit
    // is taken from the record.
    void load(const user_data& user);

    // Every field back to empty or 0; the flags in one atomic exchange.
    void clear() override;

    // Records the user's activity: posts a write of the row's `active` and `modified` to the
    // server strand and returns at once. The task keeps this component alive. When the row
    // changed, the active bit is set and `modified` follows; a failed write is logged at
    // error level and changes nothing. Does nothing when no strand is reachable.
    //
    // Writes are shared, as one per request would be most of a request's cost: while a write
    // is still waiting for the strand, further calls add nothing (it takes the time when it
    // runs, later than every call it stands for); and an active user's call within
    // `shared_write_window` of the last write adds nothing either. So the row's `modified`
    // is never more than that window older than the user's newest activity while the writes
    // succeed.
    //
    // The write is best effort, and every change waits for the strand it runs on: it waits for
    // no lock another connection holds (one held drops it, with no line), and after a write
    // that failed no call within `shared_write_window` of it asks again, active user or not.
    //
    // A request that began before a removal of the user marks it active no more: `removals` is
    // what removals() said as the request began (update() takes it now). The user's requests
    // from the removal on make it active again.
    void update() override;
    void update_since(std::uint64_t removals);
    std::uint64_t removals() const { return removals_.load(); }
    // The user's removal committed, on the server strand: the active bit is cleared, and no write
    // of a request that began before it sets it again.
    void removed();
    static constexpr std::uint64_t shared_write_window = 1000; // milliseconds
    // Where update reads the time, in milliseconds since the Unix epoch. A test sets its own to
    // step through the window without waiting, while the strand may be reading it.
    std::atomic<std::int64_t (*)()> clock{system_milliseconds};

    // The hash in base 58, as logs and the console show it; empty when there is no hash.
    std::string get_hash_base58() const;

    // The union of the bits of the user's roles, or the Default role's when it holds none.
    permissions get_permissions() const;

    // The largest value of one `role` column over the user's roles; the Default role's value
    // when the user holds no role; 0 when the roles it holds all have NULL there. A check that
    // holds a lease passes it, so that it never waits on the pool for a second connection.
    std::uint64_t attachment_size(sql_connection* connection) const;
    std::uint32_t message_size(sql_connection* connection) const;
    std::uint32_t attachments(sql_connection* connection) const;
    std::uint64_t file_size(sql_connection* connection) const;
    std::uint64_t private_attachment_size(sql_connection* connection) const;
    std::uint64_t public_attachment_size(sql_connection* connection) const;
    // The same on a lease of their own.
    std::uint64_t attachment_size() const;
    std::uint32_t message_size() const;
    std::uint32_t attachments() const;
    std::uint64_t file_size() const;
    std::uint64_t private_attachment_size() const;
    std::uint64_t public_attachment_size() const;

    // true clears the active bit, false sets it; the other bits are left alone.
    void set_inactive(bool inactive);

    // A record holding id, created, modified and name; everything else at its default.
    std::shared_ptr<user_data> make_user_data() const;

    bool is_active() const { return has_flags(bit_active); }
    bool is_admin() const { return has_flags(bit_admin); }
    bool is_blacklisted() const { return has_flags(bit_blacklisted); }
    bool is_whitelisted() const { return has_flags(bit_whitelisted); }
    void set_active(bool on) { set_flags(bit_active, on); }
    void set_admin(bool on) { set_flags(bit_admin, on); }
    void set_blacklisted(bool on) { set_flags(bit_blacklisted, on); }
    void set_whitelisted(bool on) { set_flags(bit_whitelisted, on); }
    bool has_flags(std::uint32_t mask) const { return (flags.load() & mask) == mask; }
    // One atomic read-modify-write of the mask's bits; answers the word as it was before.
    std::uint32_t set_flags(std::uint32_t mask, bool on);

    std::string get_name() const;
    void set_name(std::string_view value);
    std::string get_image_hash() const;
    void set_image_hash(std::string_view value);

    // Fixed once the entity is shared.
    std::string hash; // raw bytes (64 for a real user)
    std::uint64_t id = 0;
    std::uint64_t created = 0; // milliseconds since the Unix epoch

    std::atomic<std::uint64_t> modified{0};
    std::atomic<std::uint32_t> flags{0};
    std::atomic<std::uint32_t> image_height{0};
    std::atomic<std::uint32_t> image_size{0};
    std::atomic<std::uint32_t> image_width{0};
    std::atomic<std::uint8_t> avatar{0};

private:
    // A write posted by update has not started yet.
    std::atomic<bool> update_pending_{false};
    // When update's last write ran, in milliseconds since the Unix epoch; 0 for none.
    std::atomic<std::uint64_t> written_{0};
    // When update's last write failed, in the same time; 0 for none.
    std::atomic<std::uint64_t> unwritten_{0};
    // The removals of the user so far, and the most recent count a call of update_since saw.
    std::atomic<std::uint64_t> removals_{0};
    std::atomic<std::uint64_t> removals_seen_{0};
    mutable std::mutex text_mutex_;
    std::string image_hash_; // guarded by text_mutex_
    std::string name_;       // guarded by text_mutex_
};

} // namespace tav
