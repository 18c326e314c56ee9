// Bounds on the free-size fields that stored files and texts share across areas, so that
// every record is read in one answer frame with what travels beside it: a file's (or a room
// folder's) name, and the key material a text or file record carries. Checked where the
// value enters, before a byte of an upload is asked for; a value past its bound is refused
// with 7 and nothing is stored. Stateless; any thread.
#pragma once

#include "message/data_status.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace tav {

class command_call;
class data_response;
class sql_connection;

// A stored file's or room folder's name (ciphered bytes where the file is): a file name with
// room for its cipher's framing.
inline constexpr std::uint64_t max_file_name_bytes = 1'024;
// One field of key material: a wrapped key and a key encapsulation (a Kyber-1024 cipher text
// is 1,568 bytes).
inline constexpr std::uint64_t max_key_material_bytes = 4'096;

// A record's numbers (ids, times, sizes, bits) with every field's and list's header at its
// widest: what a text's or file's record weighs besides its byte strings.
inline constexpr std::uint64_t record_numbers_bytes = 256;
// A file's record at every bound: its numbers, its digest and its preview's, its name and
// the one field of key material an attachment or note file fills.
inline constexpr std::uint64_t widest_file_record_bytes =
    record_numbers_bytes + 2 * 64 + max_file_name_bytes + max_key_material_bytes;

// 7 for a name over max_file_name_bytes; else 0.
data_status check_file_name(std::string_view name);
// 7 for key material over max_key_material_bytes; else 0.
data_status check_key_material(std::string_view bytes);

// Refuses a change past a bound on the server strand: 7 in the response, logged under
// `command_name`, and nobody told.
void refuse_past_bound(command_call& call, data_response& response, const char* command_name);

// Runs `write`, a change on the server strand that answers whether it wrote, inside a
// savepoint `savepoint` (a constant of ours) on the change's connection, and keeps it unless
// `grew_past`, asked after a write that wrote, finds that it took a weight past its bound;
// then undoes it and refuses it as above. True when kept. Throws what the database throws.
bool keep_within_bound(command_call& call, data_response& response, const char* command_name,
                       sql_connection& connection, std::string_view savepoint, const std::function<bool()>& write,
                       const std::function<bool()>& grew_past);

// The upload header's fields that its file record will carry: its name and whichever key
// material it has. 7 when one is past its bound, else 0.
template <class Header>
data_status check_file_header(const Header& header)
{
    data_status status = check_file_name(header.name);
    const auto key = [&](std::string_view bytes) {
        if (status == data_status::none)
            status = check_key_material(bytes);
    };
    if constexpr (requires { header.cipher_key; })
        key(header.cipher_key);
    if constexpr (requires { header.user_cipher_key; })
        key(header.user_cipher_key);
    if constexpr (requires { header.cipher_text; })
        key(header.cipher_text);
    return status;
}

} // namespace tav
