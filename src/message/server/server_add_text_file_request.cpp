/*
 * Checks one attachment header and tidies its file name, and instantiates the header's codec.
 */
#include "message/server/server_add_text_file_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

#include <cctype>

namespace tav {

server_add_text_file_request::server_add_text_file_request() : message_codec(message_type) {}

bool server_add_text_file_request::valid() const
{
    // Goes to data_request directly, since the text ids are 0 here. With size 100, an upload_size
    // of 99 is refused and 100 passes.
    return data_request::valid() && wire::own_fields_valid(*this) && upload_size >= size;
}

void server_add_text_file_request::validate()
{
    // Encrypted bytes may happen to look like white space, and trimming would damage them.
    if (encrypted())
        return;
    // isspace is undefined for negative values, which a plain char above 127 can give.
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!name.empty() && space(name.back()))
        name.pop_back();
    // A name of spaces only is already empty by now, so the erase does nothing.
    std::size_t start = 0;
    while (start < name.size() && space(name[start]))
        ++start;
    name.erase(0, start);
}

template class message_codec<server_add_text_file_request, server_text_file_request>;
static_assert(wire_element_count<server_add_text_file_request> == 13, "the list holds the stated number of elements");

} // namespace tav
