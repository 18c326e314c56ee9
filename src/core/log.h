// Program-wide log helpers: each finds the log component on the root entity and forwards
// to it. Without a root entity or log component (tests, early start-up) an entry is dropped.
#pragma once

#include "core/log_level.h"

#include <exception>
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace tav {

class status_exception;

void log_message(log_level level, std::string_view text);
void log_exception(log_level level, const std::exception& e);
void log_error_code(log_level level, const boost::system::error_code& ec);
void log_status(const status_exception& e);
void log_print(std::string_view text);
// Writes what is held back: the summaries of bounded lines.
void log_flush();
// For a line of a kind anyone can cause at will, asked before the line is built: true when
// it is to be written (see log_component::admit; false without a log component).
bool log_admit(log_level level, std::string_view kind);
// A client's text (a name) as a line may carry it: control characters written as "\xNN",
// so that the text can neither end the line nor forge another.
std::string log_escaped(std::string_view text);

} // namespace tav
