// A stored text (chat message) as the server returns it: ids, times, flags, plain or
// enciphered content, signature, attachments, the users it mentions and, nested, the text
// it quotes. Filled by the database readers or read from a body by one thread, then shared
// read-only; `bits` is atomic.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tav {

class file_data;

class text_data final : public record_codec<text_data>
{
public:
    // Bits of `bits`, as the database readers set them.
    static constexpr std::uint32_t bit_owner = 0x01;          // the asking user wrote it
    static constexpr std::uint32_t bit_anonymous = 0x02;      // author hidden: no owner_id, no signature
    static constexpr std::uint32_t bit_quoted_removed = 0x04; // the quoted text was deleted
    static constexpr std::uint32_t bit_last = 0x08;           // newest text of a listing
    static constexpr std::uint32_t bit_urgent = 0x10;

    // Position in the text -> (user id, the user's name when the text was read).
    std::map<std::uint32_t, std::pair<std::uint64_t, std::string>> mentions;
    // An entry may be null.
    std::vector<std::shared_ptr<file_data>> files;
    std::string cipher_key;
    std::string cipher_text;
    std::string signature;
    std::string text;
    // 0 means unset.
    std::uint64_t id = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    // 0 for an anonymous text.
    std::uint64_t owner_id = 0;
    // 0 when the text quotes nothing.
    std::uint64_t quoted_id = 0;
    std::uint64_t social_id = 0;
    std::atomic<std::uint32_t> bits{0};
    std::shared_ptr<text_data> quoted;

    // On the wire, in this order (never reorder).
    static constexpr auto wire()
    {
        return fields<text_data, data_object>(non_zero(&text_data::id), &text_data::bits, &text_data::cipher_key,
                                              &text_data::cipher_text, &text_data::created, &text_data::files,
                                              &text_data::mentions, &text_data::modified, &text_data::owner_id,
                                              &text_data::quoted_id, &text_data::signature, &text_data::social_id,
                                              &text_data::text, &text_data::quoted);
    }

    text_data();
    explicit text_data(std::uint64_t id);
    ~text_data() override;

};

// Lengths, not contents, of the byte strings; counts of the files and mentions; the quoted
// text is not printed.
std::ostream& operator<<(std::ostream& out, const text_data& text);

} // namespace tav
