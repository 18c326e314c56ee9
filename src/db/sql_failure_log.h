// How work tried again while the database stays out of reach writes its failures: the failed
// statement's own lines and the failure where it is caught count as one bounded kind, so that a
// client repeating the work writes no more than the bound; any other failure is written whole.
#pragma once

#include <exception>
#include <string_view>

namespace tav {

// The kind a failed statement's lines count as where nothing else bounds them.
inline constexpr std::string_view failed_statements = "Failed statements";

// Writes a caught failure at the error level: a database's as a line of `kind`, bounded; any
// other whole. The kind is a text that outlives the call.
void log_failure(const std::exception& failure, std::string_view kind);

} // namespace tav
