#include "core/log.h"

#include "core/bounded_lines.h"
#include "core/entity.h"
#include "core/format_characters.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/status_exception.h"

#include <cstdio>

namespace tav {

namespace {

std::shared_ptr<log_component> find_log()
{
    auto root = global_entity;
    return root ? root->get<log_component>() : nullptr;
}

// The log, when the line is to be written: outside a bounded stretch always, inside one as
// its kind's bound lets it through. A bounded stretch is work tried again while something
// outside stays broken: an outage, whose first line of a period always goes.
std::shared_ptr<log_component> find_log(log_level level)
{
    auto log = find_log();
    const auto kind = bounded_lines::current();
    return log && (kind.empty() || log->admit(level, kind, log_bounds::cause::outage)) ? log : nullptr;
}

} // namespace

void log_message(log_level level, std::string_view text)
{
    if (auto log = find_log(level))
        log->log(level, text);
}

void log_exception(log_level level, const std::exception& e)
{
    if (auto log = find_log(level))
        log->log(level, e);
}

void log_error_code(log_level level, const boost::system::error_code& ec)
{
    if (auto log = find_log(level))
        log->log(level, ec);
}

void log_status(const status_exception& e)
{
    if (auto log = find_log(log_level_for_status(e.status())))
        log->log_status(e);
}

void log_print(std::string_view text)
{
    if (auto log = find_log())
        log->print(text);
}

void log_flush()
{
    if (auto log = find_log())
        log->flush();
}

bool log_admit(log_level level, std::string_view kind)
{
    const auto log = find_log();
    return log && log->admit(level, kind);
}

namespace {

// The length of the valid UTF-8 sequence at the start of `rest`, or 0 when it starts with a
// byte that begins none (a stray continuation, an overlong form, a surrogate, past U+10FFFF,
// or a sequence cut short).
std::size_t utf8_length(std::string_view rest)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (rest.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

void append_hex(std::string& out, unsigned char c)
{
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02x", c);
    out += code;
}

// The code point of a valid sequence of that length.
char32_t code_point(std::string_view sequence, std::size_t length)
{
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
    if (length == 1)
        return byte(0);
    char32_t point = byte(0) & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        point = (point << 6) | (byte(i) & 0x3fu);
    return point;
}

// What a terminal or viewer acts on or hides instead of showing: the C0 and C1 controls and
// DEL; and the format characters, the default-ignorable code points and the separators
// (bidirectional controls, which reorder what follows them on the line; zero-width and
// invisible characters, variation selectors and fillers, which hide in a name; the line and
// paragraph separators, at which some viewers break the line).
bool acted_on(char32_t point)
{
    return point < 0x20 || point == 0x7f || (point >= 0x80 && point <= 0x9f) || is_format_character(point);
}

} // namespace

std::string log_escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        const std::size_t length = utf8_length(text);
        if (length == 0) {
            append_hex(out, lead);
            text.remove_prefix(1);
        } else if (acted_on(code_point(text, length))) {
            for (std::size_t i = 0; i < length; ++i)
                append_hex(out, static_cast<unsigned char>(text[i]));
            text.remove_prefix(length);
        } else if (lead == '\\') {
            out += "\\\\";
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

} // namespace tav
