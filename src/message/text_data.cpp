/*
 * Constructs stored texts, instantiates their record codec and prints them for diagnosis. The
 * printout shows sizes in place of contents, so neither message text nor key material reaches the
 * output.
 */
#include "message/text_data.h"

#include "message/file_data.h"
#include "message/record_text.h"
#include "message/wire_codec.h"

#include <ostream>

namespace tav {

text_data::text_data() = default;

text_data::text_data(std::uint64_t id) : id(id) {}

text_data::~text_data() = default;

std::ostream& operator<<(std::ostream& out, const text_data& text)
{
    // Loaded once, so the five flags printed below come from one snapshot. With bits 0x11, owner
    // and urgent are true and the other three false.
    const std::uint32_t bits = text.bits.load();
    return out << "[text_data]\n"
               << "id: " << text.id << '\n'
               << "anonymous: " << bool(bits & text_data::bit_anonymous) << '\n'
               << "cipher_key: " << text.cipher_key.size() << '\n'
               << "cipher_text: " << text.cipher_text.size() << '\n'
               << "created: " << text.created << '\n'
               << "files: " << text.files.size() << '\n'
               << "last: " << bool(bits & text_data::bit_last) << '\n'
               << "mentions: " << text.mentions.size() << '\n'
               << "modified: " << text.modified << '\n'
               << "owner: " << bool(bits & text_data::bit_owner) << '\n'
               << "owner_id: " << text.owner_id << '\n'
               << "quoted_id: " << text.quoted_id << '\n'
               << "quoted_removed: " << bool(bits & text_data::bit_quoted_removed) << '\n'
               << "signature: " << text.signature.size() << '\n'
               << "social_id: " << record_text::hex_le_or_nothing(text.social_id) << '\n'
               << "text: " << text.text.size() << '\n'
               << "urgent: " << bool(bits & text_data::bit_urgent) << '\n';
}

template class record_codec<text_data>;
// Base part plus the 14 fields listed in wire(). A member left out of that list is not caught
// here.
static_assert(wire_element_count<text_data> == 15, "the list holds the stated number of elements");

} // namespace tav
