// The process arguments turned into settings of the owner entity's components, followed by
// the initialisations that need them: paths and log files, database, configuration and the
// push gateway. Runs once on the main thread, after the owner entity is built and before it
// starts. The usage goes to `out` for help; errors and the usage go to `err`.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>

namespace tav {

class entity;

// Process statuses of the ways the command line can end the process.
inline constexpr int exit_success = 0;
inline constexpr int exit_start_up_failure = 1;
inline constexpr int exit_usage = 2;

// The status to end the process with now (help and version: 0; an option error or an
// invalid gateway hash: exit_usage), or nothing to go on and start. Failures of the
// initialisations (folders, database, configuration) throw to the caller.
std::optional<int> parse_command_line(const std::shared_ptr<entity>& owner, int argc, const char* const argv[],
                                      std::ostream& out, std::ostream& err);

} // namespace tav
