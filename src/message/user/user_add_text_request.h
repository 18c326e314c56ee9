// Posts a direct text to another user (type 1008); `files` attachments follow as
// `user_add_text_file_request` frames. Two copies are stored, one per party, each ciphered when
// its key is set. `text_id` stays 0. Flags bit 1 marks the text urgent. `user_cipher_text` goes
// on the wire twice (elements 6 and 10); reading keeps the later. A null mention entry is read
// and counted; the command that stores mentions must not follow it.
#pragma once

#include "message/user/user_text_request.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class mention_data;

class user_add_text_request final : public message_codec<user_add_text_request, user_text_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text;

    // Bits of the flag word: on the wire, never renumber.
    static constexpr std::uint32_t flag_urgent = 0x2;

    // The number of attachment frames that follow.
    std::uint32_t files = 0;
    // Key material of the sender's copy; empty when it is plain.
    std::string cipher_key;
    // Ciphered data of the sender's copy.
    std::string cipher_text;
    // At most 32; also refused by the reader before it allocates.
    std::vector<std::shared_ptr<mention_data>> mentions;
    // The quoted text; 0 for none.
    std::uint64_t quoted_id = 0;
    // Ciphered data of the addressed user's copy.
    std::string user_cipher_text;
    // Empty, or the sender's signature of `text` (64 or 4595 bytes).
    std::string signature;
    std::string text;
    // Key material of the addressed user's copy; empty when it is plain.
    std::string user_cipher_key;

    // Each copy's key material is bounded by the command (7 past the bound), as every other
    // record's is.
    static constexpr auto wire()
    {
        return fields<user_add_text_request, user_text_request>(
            &user_add_text_request::files, &user_add_text_request::cipher_key, &user_add_text_request::cipher_text,
            count_at_most(&user_add_text_request::mentions, 32), &user_add_text_request::quoted_id,
            &user_add_text_request::user_cipher_text, &user_add_text_request::signature, &user_add_text_request::text,
            &user_add_text_request::user_cipher_key, &user_add_text_request::user_cipher_text);
    }

    user_add_text_request();

    bool valid() const override;

    bool encrypted() const { return !cipher_key.empty() && !user_cipher_key.empty(); }
    bool unencrypted() const { return !encrypted(); }

    bool urgent() const { return has_flag(flag_urgent); }
};

} // namespace tav
