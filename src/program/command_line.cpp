/*
 * Parses the process arguments with Boost.Program_options and applies them to the owner's
 * components in stages. Help and version answer first and change nothing. The switches and the
 * root folder follow, then the folders and log files that depend on them, then the gateway, port
 * and thread settings, and last the initialisation of database, configuration and gateway.
 * Exceptions from parsing or converting options end in a message with the usage and exit_usage,
 * while those from the initialisations pass to the caller.
 */
#include "program/command_line.h"

#include "core/context_component.h"
#include "core/entity.h"
#include "core/log.h"
#include "core/log_component.h"
#include "core/paths_component.h"
#include "core/version.h"
#include "crypto/base58.h"
#include "db/table/config_component.h"
#include "db/table/sql_util_component.h"
#include "server/gateway_component.h"

#include <boost/program_options.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tav {

namespace {

namespace po = boost::program_options;

// An option declared without a value is a switch, tested with count(). The gateway has a default
// and so is present even when not given, which is why the caller asks defaulted() instead. Typing
// port and threads as 16-bit numbers makes the parser reject 70000 by itself.
po::options_description make_options()
{
    po::options_description options("Tavrine Server Usage", 80, 40);
    options.add_options()
        ("admin,a", "Enable admin mode")
        ("folder,f", po::value<std::string>(), "Folder path")
        ("gateway,g", po::value<std::string>()->default_value(""), "Gateway endpoint (address:port)")
        ("gateway_hash,G", po::value<std::string>(), "Gateway hash")
        ("help,h", "Display this help message")
        ("log,l", "Log to the screen")
        ("port,p", po::value<std::uint16_t>(), "Port number (1 - 65535)")
        ("threads,t", po::value<std::uint16_t>(), "Number of threads (2 - N)")
        ("version,v", "Display the version number");
    return options;
}

// host[:port[:ignored...]], empty pieces dropped; the port is taken modulo 2^16. Throws
// std::invalid_argument or std::out_of_range ("stoul") for a port that is not a number.
void apply_gateway_endpoint(gateway_component& gateway, const std::string& endpoint)
{
    std::vector<std::string> pieces;
    std::string piece;
    // For example, "host:9000:x" gives the pieces "host", "9000" and "x", of which the third is
    // not used; "::host" gives just "host".
    for (const char c : endpoint) {
        if (c != ':') {
            piece += c;
        } else if (!piece.empty()) {
            pieces.push_back(std::move(piece));
            // A string that has been moved from is valid but has no specified content, so it is
            // cleared before the next piece is gathered.
            piece.clear();
        }
    }
    // The last piece has no colon after it to push it from inside the loop.
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    gateway.host = pieces.empty() ? std::string() : pieces[0];
    // With a host alone, the port the component already holds stays in force.
    if (pieces.size() > 1)
        gateway.port = static_cast<std::uint16_t>(std::stoul(pieces[1], nullptr, 10));
}

} // namespace

std::optional<int> parse_command_line(const std::shared_ptr<entity>& owner, int argc, const char* const argv[],
                                      std::ostream& out, std::ostream& err)
{
    const auto paths = entity::require<paths_component>(owner);
    const auto log = entity::require<log_component>(owner);
    const auto config = entity::require<config_component>(owner);
    const auto context = entity::require<context_component>(owner);
    const auto gateway = entity::require<gateway_component>(owner);

    const auto options = make_options();
    {
        po::variables_map values;
        try {
            // The empty positional list makes a stray word on the command line an error; without
            // it the word would be skipped unnoticed.
            po::store(po::command_line_parser(argc, argv).options(options).positional({}).run(), values);
            po::notify(values);

            // Tested ahead of the other options, so asking for help or the version neither changes
            // a component nor lays out a folder, whatever else was given.
            if (values.count("help")) {
                out << options;
                return exit_success;
            }
            if (values.count("version")) {
                out << program_version << '\n';
                return exit_success;
            }
            if (values.count("log"))
                log->set_flag(log_flags::screen);
            if (values.count("admin"))
                config->set_admin(true);
            if (values.count("folder"))
                paths->root = values["folder"].as<std::string>();
        } catch (const std::exception& e) {
            err << e.what() << "\n\n" << options;
            return exit_usage;
        }

        // Not an option error: a folder that cannot be made ends the start-up in main. The
        // database is made by the first start: where it is, so are the admin and ban folders,
        // and one missing is read again rather than made empty.
        paths->laid_out_mark = sql_util_component::database_file;
        // Needs the root chosen above, and must come before log_folder is read from paths. The
        // file log is set up at this point so that the messages of the option checks below can
        // reach it.
        paths->init();
        log->set_flag(log_flags::files);
        log->set_folder(paths->log_folder);

        try {
            // Push is on only with an endpoint the operator gave: the default host never
            // receives anybody's pushes or their retries.
            const bool push_on = !values["gateway"].defaulted();
            if (push_on)
                gateway->set_flags(gateway_component::enabled_flag);
            if (const auto& endpoint = values["gateway"].as<std::string>(); !endpoint.empty())
                apply_gateway_endpoint(*gateway, endpoint);
            if (values.count("gateway_hash")) {
                std::string hash = base58_decode(values["gateway_hash"].as<std::string>());
                // An empty gateway_hash means that none was given, as the warning below shows, so
                // a text that decodes to nothing is refused rather than taken for that case. The
                // message goes to the log, and no usage is printed.
                if (hash.empty()) {
                    log_message(log_level::error, "Invalid gateway hash");
                    return exit_usage;
                }
                gateway->gateway_hash = std::move(hash);
            }
            if (push_on && gateway->gateway_hash.empty())
                log_message(log_level::warning, "No gateway hash given: any gateway identity is trusted");
            // Port 0 is accepted but changes nothing: the configured port stays.
            if (values.count("port")) {
                if (const auto port = values["port"].as<std::uint16_t>(); port != 0)
                    config->port = port;
            }
            // hardware_concurrency may return 0 when the number of cores cannot be told. That case
            // and an explicit 0 both become 1 below.
            std::uint16_t threads = values.count("threads")
                                        ? values["threads"].as<std::uint16_t>()
                                        : static_cast<std::uint16_t>(std::thread::hardware_concurrency());
            context->set_thread_count(threads == 0 ? 1 : threads);
            // Worked out from the count the context reports, so the context's own count must be
            // set first.
            gateway->set_thread_count(gateway_component::thread_count_for(context->get_thread_count()));
        } catch (const std::exception& e) {
            err << e.what() << "\n\n" << options;
            return exit_usage;
        }
    }

    // Kept outside the try blocks, since a failure here is no mistake in the options and should
    // not print the usage. The folders, port and gateway settings have to be in place before these
    // calls.
    entity::require<sql_util_component>(owner)->init();
    config->init();
    gateway->init();
    // No status means that the caller goes on to start the server.
    return std::nullopt;
}

} // namespace tav
