/*
 * Runs a blocking command loop that maps the first character of an input line to an action, and
 * makes its screens in memory before writing them. Control goes from run through next_line to act,
 * which calls the matching screen or action and turns an ordinary failure into a message. The
 * screens fill out_ inside a callback given to show, which alone hands the text to the output. Two
 * flags end the loop: running_, which the loop tests, and closed_, which is guarded by
 * close_mutex_ and also releases a console whose input has ended.
 */
#include "server/window_component.h"

#include "core/clock.h"
#include "core/color.h"
#include "core/context_component.h"
#include "core/entity.h"
#include "core/exception.h"
#include "core/fatal_exception.h"
#include "core/hex.h"
#include "core/line_reader.h"
#include "core/log.h"
#include "core/screen_output.h"
#include "core/time_component.h"
#include "core/version.h"
#include "crypto/base58.h"
#include "db/sql_type.h"
#include "db/table/config_component.h"
#include "server/content_store.h"
#include "net/socket_session.h"
#include "server/device_component.h"
#include "server/device_multimap_component.h"
#include "server/gateway_component.h"
#include "server/socket_session_map_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_component.h"
#include "server/user_whitelist_component.h"

#include <boost/format.hpp>

#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

namespace tav {
namespace {

constexpr std::string_view product_name = "Tavrine Server";
constexpr std::string_view release_text = "Released in 2025";

// Palette indexes and escapes of the terminal; written only to a terminal (or a stream
// marked for colour), asked again before each escape.
constexpr int red = 1;
constexpr int green = 2;
constexpr int yellow = 3;

// Uses the 256-colour form of the foreground escape: index 1 gives ESC[38;5;1m. The colour stays
// on until reset is called.
void color(std::ostream& out, int index)
{
    if (is_colorized(out))
        out << "\x1b[38;5;" << index << 'm';
}

void bold(std::ostream& out)
{
    if (is_colorized(out))
        out << "\x1b[1m";
}

void reset(std::ostream& out)
{
    if (is_colorized(out))
        out << "\x1b[m";
}

void rule(std::ostream& out, std::size_t length)
{
    out << std::string(length, '-') << '\n';
}

void banner(std::ostream& out, int index, std::string_view middle)
{
    color(out, index);
    bold(out);
    out << "************************************\n" << middle << '\n' << "************************************\n";
    reset(out);
}

// Boost.Format takes the conversion letter as a formatting hint, not as the argument's type, so a
// format with %u prints a string value unchanged.
template <typename T>
void labelled(std::ostream& out, const char* format, std::string_view label, const T& value)
{
    out << boost::format(format) % label % value;
}

// A null owner and an absent component both give null, so callers need only one test.
template <class T>
std::shared_ptr<T> find(const std::shared_ptr<entity>& owner)
{
    return owner ? owner->find<T>() : nullptr;
}

// A number's bytes as they lie in memory, the lowest first: how ids are written in the ban
// folder and shown here.
std::string memory_hex(std::uint32_t value)
{
    // On a little-endian machine the value 1 comes out as the bytes 01 00 00 00, not as 00 00 00
    // 01.
    return to_hex(&value, sizeof value);
}

// Prints a heading, a rule and one line per value, each turned into text by the given function. A
// missing set is shown like an empty one, as "None".
template <class T>
void list(std::ostream& out, std::string_view title, const std::shared_ptr<T>& set, auto&& text)
{
    // Copied under the set's lock and written after it: an output that stalls (a paused
    // terminal, a pipe nobody reads) never holds the checks of the set.
    const auto values = set ? set->to_vector() : std::vector<typename T::value_type>{};
    out << '\n' << title << '\n';
    rule(out, 100);
    for (const auto& value : values)
        out << text(value) << '\n';
    if (values.empty())
        out << "None\n";
}

// What the map holds, taken under its read lock; what it shows is read and written after.
template <class Map>
auto entries_of(const Map& map)
{
    std::vector<typename Map::mapped_type> taken;
    // Taken before size is read, so the reserved room matches what the loop copies. The lock goes
    // when the function returns, before the caller looks at an entry.
    const auto hold = map.read_lock();
    taken.reserve(map.size());
    for (const auto& [key, value] : map)
        taken.push_back(value);
    return taken;
}

} // namespace

window_component::window_component(const std::shared_ptr<entity>& owner)
    : window_component(owner, STDIN_FILENO, std::cout)
{
}

// Leaves in_ null; next_line chooses its source by whether reader_ is set.
window_component::window_component(const std::shared_ptr<entity>& owner, int input, std::ostream& out)
    : component(owner), reader_(std::make_unique<line_reader>(input)), output_(out)
{
}

window_component::window_component(const std::shared_ptr<entity>& owner, std::istream& in, std::ostream& out)
    : component(owner), in_(&in), output_(out)
{
}

// Defined here because the header only declares line_reader, and destroying the unique_ptr needs
// the complete type.
window_component::~window_component() = default;

void window_component::run()
{
    try {
        info();
        prompt();
        // A close that came before this line has its false overwritten here. That is why the loop
        // also tests closed_, which is never set back.
        running_.exchange(true);
        std::string line;
        while (running_.load()) {
            {
                std::lock_guard hold(close_mutex_);
                if (closed_)
                    break;
            }
            // False means either the end of the input or a close. wait_for_close tells them apart
            // and returns at once after a close.
            if (!next_line(line)) {
                wait_for_close();
                break;
            }
            if (line.empty()) {
                prompt();
                continue;
            }
            // Handled here rather than in act because it ends the loop without another prompt.
            // Only the first character counts: "xyz" exits, while "exit" starts with e and shows
            // the help.
            if (line.front() == 'x') {
                running_.exchange(false);
                continue;
            }
            act(line.front());
            prompt();
        }
    } catch (const fatal_exception&) {
        // No logging here: act has already logged a fatal failure of a command.
        running_.exchange(false);
        throw;
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
    }
    running_.exchange(false);
}

// Each case sets failed before it calls its action, so the handler can name what went wrong. If a
// purge throws "disk full", the operator reads "The cache could not be purged: disk full". A new
// case must set its text first too.
void window_component::act(char key)
{
    // What a failure leaves, as the operator is told it.
    std::string_view failed;
    try {
        switch (key) {
        case 'a':
            failed = "The access lists could not be shown";
            access();
            break;
        case 'd':
            failed = "The devices could not be shown";
            devices();
            break;
        case 'g':
            // The keys are stored before they are used: a failure leaves the old ones in force.
            failed = "No new server keys were made, the keys in use stay";
            generate();
            break;
        case 'i':
            failed = "The program information could not be shown";
            info();
            break;
        case 'p':
            failed = "The cache could not be purged";
            purge();
            break;
        case 'r':
            failed = "The server was not restarted, it serves on as it was";
            owner()->restart();
            break;
        case 's':
            failed = "The sessions could not be shown";
            sessions();
            break;
        case 'u':
            failed = "The admin and ban folders were not reloaded, the lists loaded before stay in force";
            owner()->update();
            break;
        // Takes every character without a case of its own, including the '?' that the information
        // screen advertises.
        default:
            failed = "The help could not be shown";
            help();
            break;
        }
    } catch (const fatal_exception& e) {
        // Stands before the general handler so that the failure is rethrown to run instead of
        // being reduced to a message.
        log_exception(log_level::error, e);
        show([&] { out_ << '\n' << e.what() << '\n'; });
        throw;
    } catch (const std::exception& e) {
        // The action fails alone: the console reads the next key and the server serves on. A
        // status of 0 would tell a service manager that the operator asked for a stop.
        std::string text(failed);
        // An exception without a text still leaves the line that says which action failed.
        if (const std::string_view why = e.what(); !why.empty())
            text.append(": ").append(why);
        log_message(log_level::error, text);
        show([&] { out_ << '\n' << text << '\n'; });
    }
}

void window_component::close()
{
    {
        // Changing the flag under the mutex keeps the wake-up from being lost between the waiter's
        // test of closed_ and its sleep.
        std::lock_guard hold(close_mutex_);
        closed_ = true;
    }
    running_.exchange(false);
    closed_changed_.notify_all();
    // Stopped last, after closed_ is set: the loop that wakes from its read then finds the close
    // and does not report an ended input.
    if (reader_)
        reader_->stop();
}

bool window_component::next_line(std::string& line)
{
    // Any result other than a complete line counts as the end; the caller learns the cause from
    // closed_.
    if (reader_)
        return reader_->read(line) == line_reader::result::line;
    return static_cast<bool>(std::getline(*in_, line));
}

// Throws instead of returning null, so the restart and update commands can use the result directly
// and act reports a missing owner as a failed command.
std::shared_ptr<entity> window_component::owner() const
{
    auto found = get_entity();
    if (!found)
        throw exception("The console has no owner entity");
    return found;
}

void window_component::wait_for_close()
{
    {
        // A close ended the read, so there is nothing to announce or wait for. The lock is dropped
        // again before the message is written, since a stalled output would otherwise block close
        // on this mutex.
        std::lock_guard hold(close_mutex_);
        if (closed_)
            return;
    }
    // Prompting again would only spin: no further line will come.
    log_message(log_level::info, "The console's input has ended; the server runs on until it is stopped");
    show([&] { out_ << '\n'; });
    std::unique_lock hold(close_mutex_);
    // Set while the mutex is held: a thread that sees is_waiting and then calls close cannot
    // change closed_ until the wait below has released the mutex.
    waiting_.store(true);
    // The predicate is tested before sleeping, so a close that came while the message was being
    // written ends the wait at once.
    closed_changed_.wait(hold, [this] { return closed_; });
    waiting_.store(false);
}

void window_component::prompt()
{
    show([&] {
        const auto config = entity::require<config_component>(get_entity());
        // An administrator's client sets the name: it reaches the terminal escaped.
        auto name = log_escaped(config->get_name());
        if (name.empty())
            name = product_name;
        color(out_, green);
        bold(out_);
        out_ << name << ": ";
        reset(out_);
    });
}

void window_component::help()
{
    show([&] {
        const auto entries = [this](std::initializer_list<std::pair<const char*, const char*>> keys) {
            // The widths are minimums: a key is padded to 2 characters and a label to 10, while
            // "Generate Keys" with its 13 is printed whole.
            for (const auto& [key, label] : keys)
                out_ << "  " << boost::format("%-2s %-10s\n") % key % label;
        };
        out_ << '\n' << "   View" << '\n' << "  ";
        rule(out_, 32);
        entries({{"a", "Access"}, {"d", "Devices"}, {"i", "Program Info"}, {"s", "Sessions"}});
        out_ << '\n' << "   Functions" << '\n' << "  ";
        rule(out_, 32);
        entries({{"g", "Generate Keys"}, {"p", "Purge Cache"}, {"r", "Restart"}, {"u", "Update"}, {"x", "Exit"}});
        out_ << '\n';
    });
}

void window_component::info()
{
    show([&] {
        const auto owner = get_entity();
        const auto config = entity::require<config_component>(owner);
        const auto gateway = find<gateway_component>(owner);
        // True only when the component exists, so the later blocks guarded by it may use gateway
        // without a null test.
        const bool gateway_enabled = gateway && gateway->enabled();

        out_ << '\n';
        if (config->is_admin())
            banner(out_, red, "***    Admin Mode is enabled!    ***");
        if (!gateway_enabled)
            banner(out_, yellow, "***   FCM Gateway is disabled!   ***");
        // Separates the banners from the text below; without a banner the extra blank line is left
        // out.
        if (config->is_admin() || !gateway_enabled)
            out_ << '\n';

        out_ << product_name << '\n' << program_version.to_string() << '\n' << release_text << '\n' << '\n';

        // Name and description come from an administrator's client: escaped, as in the log.
        labelled(out_, "%-20s %u\n", "Name:", log_escaped(config->get_name()));
        labelled(out_, "%-20s %u\n", "Hash:", config->get_hash());
        if (const auto description = config->get_description(); !description.empty())
            labelled(out_, "%-20s %u\n", "Description:", log_escaped(description));
        if (const auto image = config->get_image_hash(); !image.empty())
            labelled(out_, "%-20s %u\n", "Image:", image);
        std::ostringstream database;
        write_sql_type(database, static_cast<sql_type>(config->database));
        labelled(out_, "%-20s %s\n", "Database:", database.str());
        labelled(out_, "%-20s %u\n", "Port:", config->port);
        const auto context = owner ? owner->get<context_component>() : nullptr; // not the gateway's
        labelled(out_, "%-20s %u\n", "Threads:", context ? context->get_thread_count() : 0);
        if (!gateway_enabled)
            labelled(out_, "%-20s %s\n", "Gateway:", "Disabled");
        labelled(out_, "%-20s %u\n", "Type:", config->is_private() ? "Private" : "Public");
        const auto now = static_cast<std::uint64_t>(system_milliseconds());
        // Both times are unsigned, so a clock set back behind the start would wrap to a huge
        // number. With now at 1000 and started at 5000 the uptime is 0.
        const std::chrono::milliseconds uptime(now > config->started ? now - config->started : 0);
        labelled(out_, "%-20s %u\n", "Uptime:", format_uptime(uptime));

        if (gateway_enabled) {
            out_ << '\n';
            labelled(out_, "%-20s %s\n", "Gateway:", "Enabled");
            out_ << boost::format("%-20s %u:%u\n") % "Endpoint:" % gateway->host % gateway->port;
            // The hash is kept as raw bytes and encoded for display; an empty one gets no line.
            if (!gateway->gateway_hash.empty())
                labelled(out_, "%-20s %s\n", "Hash:", base58_encode(gateway->gateway_hash));
            labelled(out_, "%-20s %u\n", "Threads:", gateway->get_thread_count());
            labelled(out_, "%-20s %u\n", "Pooled Sockets:", gateway->size());
        }

        out_ << '\n' << "(Press '?' for help)" << '\n' << '\n';
    });
}

void window_component::access()
{
    show([&] {
        const auto owner = get_entity();
        const auto base58 = [](const std::string& hash) { return base58_encode(hash); };
        list(out_, "Admins", find<user_admin_set_component>(owner), base58);
        // Bans go through memory_hex as 32-bit numbers, unlike the other three lists, whose hashes
        // are shown in base58.
        list(out_, "Banned", find<user_ban_set_component>(owner), memory_hex);
        list(out_, "Blacklisted", find<user_blacklist_component>(owner), base58);
        list(out_, "Whitelisted", find<user_whitelist_component>(owner), base58);
        out_ << '\n';
    });
}

void window_component::devices()
{
    // Required before show is entered, so a missing component throws without leaving a lone
    // heading on the screen.
    const auto devices = entity::require<device_multimap_component>(get_entity());
    // The entities are let go before a byte is written: an output that stalls holds neither the
    // map's lock nor a device the sweep has dropped.
    show([&] {
        out_ << '\n' << "User Id, User Name, User Hash, Global Id, Device Id, UDP Endpoint, Active Time" << '\n';
        rule(out_, 100);
        // The temporary vector lives until the loop ends and is then destroyed, still inside the
        // callback and so before show writes the screen.
        for (const auto& device : entries_of(*devices)) {
            const auto user_entity = device ? device->get_entity() : nullptr;
            const auto user = user_entity ? user_entity->get<user_component>() : nullptr;
            const auto ids = device ? device->get<device_component>() : nullptr;
            const auto time = device ? device->get<time_component>() : nullptr;
            // A row needs all three components; a device lacking one is left out rather than shown
            // in part.
            if (!user || !ids || !time)
                continue;
            std::ostringstream endpoint;
            endpoint << ids->endpoint.get();
            out_ << boost::format("%lld, %s, %s, %s, %s, %s, %s") % user->id % log_escaped(user->get_name()) %
                        user->get_hash_base58() % memory_hex(ids->global_id) % memory_hex(ids->device_id) %
                        endpoint.str() % time->to_string()
                 << '\n';
        }
        out_ << '\n';
    });
}

void window_component::purge()
{
    // The store reports into out_, so its text appears only when the purge is over. If it throws,
    // show still writes what it had reported.
    show([&] {
        // Through the store, whose removal step no upload in progress can race.
        entity::require<content_store>(get_entity())->purge(out_);
    });
}

void window_component::sessions()
{
    const auto sessions = entity::require<socket_session_map_component>(get_entity());
    // As the devices: the sessions let go before a byte is written.
    show([&] {
        out_ << '\n' << "User Id, User Name, User Hash, Session Id, Active Time" << '\n';
        rule(out_, 100);
        for (const auto& session : entries_of(*sessions)) {
            // This test must come first, because session_entity is followed below without a check
            // of its own.
            if (!session || !session->valid())
                continue;
            const auto user = session->session_entity->find<user_component>();
            if (!user)
                continue;
            out_ << boost::format("%lld, %s, %s, %s, %s") % user->id % log_escaped(user->get_name()) %
                        user->get_hash_base58() % to_hex(session->session_id) % session->activity_timer().to_string()
                 << '\n';
        }
        out_ << '\n';
    });
}

// The callback must not call show itself: both would use out_, and the inner call would erase what
// the outer one had made.
void window_component::show(const std::function<void()>& make)
{
    // str empties the text and clear resets the error state, so neither carries over from the
    // screen before.
    out_.str({});
    out_.clear();
    // The screen is made in memory, coloured as the output would be.
    out_.iword(colorize_index) = is_colorized(output_) ? 1 : 0;
    try {
        make();
    } catch (...) {
        // What was made before the failure is shown, as it would have been written.
        screen_write(output_, out_.str());
        // The exception goes on to the caller. When act then shows its message, that call starts
        // from an empty buffer and the partial screen is not repeated.
        throw;
    }
    screen_write(output_, out_.str());
}

// Draws nothing on success; the operator sees just the next prompt.
void window_component::generate()
{
    entity::require<config_component>(get_entity())->generate_keys();
}

// Each unit is the whole duration truncated to that unit, then reduced by the next larger one. For
// 93784000 ms that is 26 hours, 1563 minutes and 93784 seconds, which become 2, 3 and 4:
// "02:03:04".
std::string format_uptime(std::chrono::milliseconds uptime)
{
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(uptime).count() % 24;
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(uptime).count() % 60;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(uptime).count() % 60;
    return (boost::format("%02u:%02u:%02u") % hours % minutes % seconds).str();
}

} // namespace tav
