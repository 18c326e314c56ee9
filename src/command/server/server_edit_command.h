// Edits the server's record: the fields the request's mask names. Needs permission bit 10 or
// the admin flag. New pictures are verified and stored in `execute`, before anything is
// written; the row is written on the server strand, the cached copy follows it only once the
// row changed, every device hears of the change, and the files of replaced pictures go
// after the answer unless a row still names them. Made private, the server stops serving
// users neither administrators nor whitelisted: they leave every voice session at once.
#pragma once

#include "command/command_frame.h"
#include "core/file_write_claim.h"
#include "core/permissions.h"

#include <string>

namespace tav {

class server_edit_request;
class server_edit_response;

struct server_edit_pictures
{
    // Held until the row naming the new pictures is written.
    file_write_claim icon_claim;
    file_write_claim image_claim;
    // The pictures the row named before, when the edit replaced or cleared them.
    std::string replaced_icon;
    std::string replaced_image;
    // The new pictures were refused on the strand: they would not fit one answer.
    bool unfit = false;
    // The edit made a public server private.
    bool made_private = false;
};

class server_edit_command final
    : public command_frame<server_edit_command, server_edit_request, server_edit_response, server_edit_pictures>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::server_admin};

    // 7 for a name or message of the day past its bound, before any picture is stored, and
    // when the pictures would not fit one answer together (the other one counted by its
    // stored file; checked again on the strand before the update); 4 for a picture whose
    // digest is not the one sent; 2 when a picture cannot be stored.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
