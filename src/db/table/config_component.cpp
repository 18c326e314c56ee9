/*
 * Loads the one config row into memory, keeps its texts, hashes and flags for concurrent readers,
 * and makes or replaces the server's three key pairs. The pairs live in sibling components of the
 * same entity; only their combined hash is kept here. init fills everything and must run before
 * the getters mean anything, while generate_keys swaps the pairs later. The key lock covers the
 * pairs and fields_mutex_ covers the strings; where both are needed, the key lock comes first. The
 * setters change memory only, so just the keys and their "modified" stamp are written back to the
 * table.
 */
#include "db/table/config_component.h"

#include "core/clock.h"
#include "core/entity.h"
#include "core/exception.h"
#include "crypto/base58.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/key_hash.h"
#include "crypto/key_lock.h"
#include "crypto/kyber_component.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "db/sqlite/sqlite_exception.h"
#include "db/table/sql_util_component.h"

#include <stdexcept>

namespace tav {
namespace {

// Each change is one atomic step, so two threads setting different bits can't undo each other.
// With flags at 5, clearing mask 4 gives 5 & ~4 = 1, and bit 1 is left alone.
void set_flag(std::atomic<std::uint32_t>& flags, std::uint32_t mask, bool value)
{
    if (value)
        flags.fetch_or(mask);
    else
        flags.fetch_and(~mask);
}

struct server_keys
{
    std::shared_ptr<dilithium_component> dilithium;
    std::shared_ptr<ed25519_component> ed25519;
    std::shared_ptr<kyber_component> kyber;
};

// A null owner leaves all three pointers null, so it ends in the same exception as a missing
// component. Callers can dereference the result unchecked.
server_keys find_keys(const std::shared_ptr<entity>& owner)
{
    server_keys keys;
    if (owner) {
        keys.dilithium = owner->find<dilithium_component>();
        keys.ed25519 = owner->find<ed25519_component>();
        keys.kyber = owner->find<kyber_component>();
    }
    if (!keys.dilithium || !keys.ed25519 || !keys.kyber)
        throw exception("config_component needs the dilithium, ed25519 and kyber components");
    return keys;
}

// The server hash: clients pin the server by it, so the order of the keys never changes.
template <class D, class E, class K>
std::string key_hash(const D& dilithium, const E& ed25519, const K& kyber)
{
    // Takes components and loose key pairs alike, so init and generate_keys get the hash by the
    // same route.
    return make_key_hash(dilithium.public_key(), ed25519.public_key(), kyber.public_key());
}

// Loads the stored pair, or generates one when either half is missing; answers whether it
// generated. A stored key of the wrong size throws before the component changes.
template <class T>
bool load_or_generate(T& keys, const sql_row& row, std::string_view private_column, std::string_view public_column)
{
    const auto private_key = row.get_string_view(private_column);
    const auto public_key = row.get_string_view(public_column);
    // Half a pair is useless, so a lone stored half is dropped and both halves are made anew.
    if (private_key.empty() || public_key.empty()) {
        keys.generate();
        return true;
    }
    keys.set_private_key(private_key);
    keys.set_public_key(public_key);
    return false;
}

// Every row of the table: it has one.
template <class D, class E, class K>
void write_keys(sql_connection* connection, const D& dilithium, const E& ed25519, const K& kyber)
{
    const auto blob = [](auto key) { return sql_variant(std::string_view(key), true); };
    sql_update(connection, "config",
               {{sql_variant(static_cast<std::uint64_t>(system_milliseconds())), "modified"},
                {blob(dilithium.private_key()), "dilithium_private_key"},
                {blob(dilithium.public_key()), "dilithium_public_key"},
                {blob(ed25519.private_key()), "ed25519_private_key"},
                {blob(ed25519.public_key()), "ed25519_public_key"},
                {blob(kyber.private_key()), "kyber_private_key"},
                {blob(kyber.public_key()), "kyber_public_key"}});
}

// Overwrites the target's keys in place with the source's.
template <class T, class S>
void copy_keys(T& target, const S& source)
{
    // The component object stays the same, so pointers to it held elsewhere remain valid. The
    // caller holds the write key lock.
    target.set_private_key(std::string_view(source.private_key()));
    target.set_public_key(std::string_view(source.public_key()));
}

} // namespace

// The start time is that of construction, not of init. The key components are looked up only in
// init, so they may be added to the entity after this one.
config_component::config_component(const std::shared_ptr<entity>& owner)
    : component(owner), started(static_cast<std::uint64_t>(system_milliseconds()))
{
}

void config_component::init()
{
    // Comes before the lease, so a missing component fails without touching the database.
    const auto keys = find_keys(get_entity());
    sql_connection_proxy lease;
    const auto row = sql_select_row(lease.get(), "config", "*");
    if (!row)
        throw std::runtime_error("Invalid config table");

    id = row->get_uint64("id");
    created = row->get_uint64("created");
    modified = row->get_uint64("modified");
    icon_height = row->get_uint32("icon_height");
    icon_size = row->get_uint32("icon_size");
    icon_width = row->get_uint32("icon_width");
    image_height = row->get_uint32("image_height");
    image_size = row->get_uint32("image_size");
    image_width = row->get_uint32("image_width");
    set_private(row->get_bool("secret"));
    set_description(std::string(row->get_string_view("description")));
    set_icon_hash(std::string(row->get_string_view("icon_hash")));
    set_image_hash(std::string(row->get_string_view("image_hash")));
    set_motd(std::string(row->get_string_view("motd")));
    set_name(std::string(row->get_string_view("name")));

    // Held to the end of init, the database write included, so nobody reads the pairs under the
    // key lock while only some are loaded.
    const auto hold = write_key_lock();
    bool generated = load_or_generate(*keys.dilithium, *row, "dilithium_private_key", "dilithium_public_key");
    // The |= doesn't short-circuit as || would: every pair must be loaded even after one was
    // generated. If only the first is missing, the results true, false, false leave generated
    // true, and all three pairs are written.
    generated |= load_or_generate(*keys.ed25519, *row, "ed25519_private_key", "ed25519_public_key");
    generated |= load_or_generate(*keys.kyber, *row, "kyber_private_key", "kyber_public_key");
    write(hash_, key_hash(*keys.dilithium, *keys.ed25519, *keys.kyber));
    // The loaded pairs go back unchanged beside the new ones; the component keeps the
    // "modified" it read.
    if (!generated)
        return;
    try {
        write_keys(lease.get(), *keys.dilithium, *keys.ed25519, *keys.kyber);
    } catch (const sqlite_exception& e) {
        // Only a busy database is turned into the start-up error; other failures pass on
        // unchanged.
        if (!e.busy())
            throw;
        throw sql_start_held(e, "write the server's new keys");
    }
}

void config_component::generate_keys()
{
    const auto keys = find_keys(get_entity());
    // Made outside the lock: Dilithium5 and Kyber-1024 key generation take a while, and
    // handshakes go on with the old pairs meanwhile.
    const dilithium_keys dilithium(true);
    const ed25519_keys ed25519(true);
    const kyber_keys kyber(true);
    {
        // The table is written before memory changes: if this throws, the running server keeps its
        // old pairs. The inner scope gives the connection back before the wait for the key lock.
        sql_connection_proxy lease;
        write_keys(lease.get(), dilithium, ed25519, kyber);
    }
    const auto hash = key_hash(dilithium, ed25519, kyber);

    // One hold spans the three copies and the hash, so a holder of read_keys sees the old set or
    // the new one, never a mix.
    const auto hold = write_key_lock();
    copy_keys(*keys.dilithium, dilithium);
    copy_keys(*keys.ed25519, ed25519);
    copy_keys(*keys.kyber, kyber);
    write(hash_, hash);
}

// The caller owns the returned lock and must keep it while using the keys; a discarded result
// unlocks at once. Release it before calling generate_keys on the same thread, which would
// otherwise wait for itself.
std::shared_lock<std::shared_mutex> config_component::read_keys() const
{
    return read_key_lock();
}

void config_component::set_private(bool value)
{
    set_flag(flags, config_flags::secret, value);
}

void config_component::set_admin(bool value)
{
    set_flag(flags, config_flags::admin, value);
}

// Doesn't take the key lock, so a caller that needs the hash to match the pairs holds read_keys
// around both.
std::string config_component::get_hash() const
{
    return base58_encode(get_hash_bytes());
}

std::string config_component::get_icon_hash() const
{
    return base58_encode(get_icon_hash_bytes());
}

std::string config_component::get_image_hash() const
{
    return base58_encode(get_image_hash_bytes());
}

std::string config_component::get_hash_bytes() const
{
    return read(hash_);
}

std::string config_component::get_icon_hash_bytes() const
{
    return read(icon_hash_);
}

std::string config_component::get_image_hash_bytes() const
{
    return read(image_hash_);
}

std::string config_component::get_description() const
{
    return read(description_);
}

std::string config_component::get_motd() const
{
    return read(motd_);
}

std::string config_component::get_name() const
{
    return read(name_);
}

// Takes raw bytes, not the base58 text that get_icon_hash answers; passing that text back would
// encode it twice.
void config_component::set_icon_hash(std::string bytes)
{
    write(icon_hash_, std::move(bytes));
}

void config_component::set_image_hash(std::string bytes)
{
    write(image_hash_, std::move(bytes));
}

void config_component::set_description(std::string text)
{
    write(description_, std::move(text));
}

void config_component::set_motd(std::string text)
{
    write(motd_, std::move(text));
}

void config_component::set_name(std::string text)
{
    write(name_, std::move(text));
}

// The copy is made before the lock is released, so the result stays valid whatever a later write
// does.
std::string config_component::read(const std::string& field) const
{
    std::shared_lock hold(fields_mutex_);
    return field;
}

// Locks for one field only: between two setter calls a reader can see the new name beside the old
// motd.
void config_component::write(std::string& field, std::string value)
{
    std::unique_lock hold(fields_mutex_);
    field = std::move(value);
}

} // namespace tav
