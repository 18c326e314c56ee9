#include "core/log.h"

#include "core/entity.h"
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

} // namespace

void log_message(log_level level, std::string_view text)
{
    if (auto log = find_log())
        log->log(level, text);
}

void log_exception(log_level level, const std::exception& e)
{
    if (auto log = find_log())
        log->log(level, e);
}

void log_error_code(log_level level, const boost::system::error_code& ec)
{
    if (auto log = find_log())
        log->log(level, ec);
}

void log_status(const status_exception& e)
{
    if (auto log = find_log())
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

} // namespace

std::string log_escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        const std::size_t length = utf8_length(text);
        // C1 controls are the two-byte sequences c2 80 to c2 9f.
        const bool control = lead < 0x20 || lead == 0x7f ||
                             (length == 2 && lead == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0);
        if (length == 0) {
            append_hex(out, lead);
            text.remove_prefix(1);
        } else if (control) {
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
