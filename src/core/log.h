// Program-wide log helpers: each finds the log component on the root entity and forwards
// to it (within a bounded_lines stretch of the thread, as its kind's bound lets through).
// Without a root entity or log component (tests, early start-up) an entry is dropped.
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
// A client's text (a name, a description) as a log line or a console screen may show it:
// every byte of a control character (C0, DEL, and C1 as UTF-8: U+0080 to U+009F), of a
// format character, a default-ignorable code point or a line or paragraph separator
// (core/format_characters.h: the bidirectional controls, the zero-width and invisible
// characters, the variation selectors, the Hangul fillers, the tags, ...), and every
// byte that is not part of valid UTF-8 written as "\xNN" (two lower-case hex digits), and a
// backslash as "\\", so that the text can neither end the line, forge another, reorder the
// rest of the line in a viewer, hide a character in a name nor drive the terminal, and an
// escaped byte is never mistaken for typed text. Valid UTF-8 else stays as it is.
std::string log_escaped(std::string_view text);

} // namespace tav
