#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "message/server/server_add_text_request.h"
#include "message/server/server_add_text_response.h"
#include "message/server/server_add_text_notify.h"
#include "message/server/server_add_text_file_request.h"
#include "message/server/server_add_text_file_response.h"
#include "message/server/server_edit_text_request.h"
#include "message/server/server_edit_text_response.h"
#include "message/server/server_edit_text_notify.h"
#include "message/server/server_remove_text_request.h"
#include "message/server/server_remove_text_response.h"
#include "message/server/server_remove_text_notify.h"
#include "message/server/server_remove_texts_request.h"
#include "message/server/server_remove_texts_response.h"
#include "message/server/server_remove_texts_notify.h"
#include "message/server/server_get_text_request.h"
#include "message/server/server_get_text_response.h"
#include "message/server/server_get_texts_request.h"
#include "message/server/server_get_texts_response.h"
#include "message/server/server_get_text_file_request.h"
#include "message/server/server_get_text_file_response.h"
#include "message/server/server_get_text_file_data_request.h"
#include "message/server/server_get_text_file_data_response.h"
#include "message/server/server_get_text_file_image_request.h"
#include "message/server/server_get_text_file_image_response.h"
#include "message/server/server_remove_text_file_request.h"
#include "message/server/server_remove_text_file_response.h"
#include "message/server/server_remove_text_file_notify.h"
#include "../wire_layout.h"

namespace tav::test {

std::span<const wire_layout> server_layouts()
{
    static const wire_layout rows[] = {
        layout<server_ping_request>("b4c756f2db161ed5"),
        layout<server_ping_response>("1ed0af68e30d2e12"),
        // Server texts.
        layout<server_add_text_request>("ad2939e57b5d3af4"),
        layout<server_add_text_response>("da952ea1eeb8f7c8"),
        layout<server_add_text_notify>("da952ea1eeb8f7c8"),
        layout<server_add_text_file_request>("55944d1cec82ab2c"),
        layout<server_add_text_file_response>("c3be477641e9b188"),
        layout<server_edit_text_request>("c7fba3a5ff722356"),
        layout<server_edit_text_response>("da952ea1eeb8f7c8"),
        layout<server_edit_text_notify>("da952ea1eeb8f7c8"),
        layout<server_remove_text_request>("b788af23429c3b3c"),
        layout<server_remove_text_response>("da952ea1eeb8f7c8"),
        layout<server_remove_text_notify>("da952ea1eeb8f7c8"),
        layout<server_remove_texts_request>("4303fdd0e4b7210c"),
        layout<server_remove_texts_response>("ab13f71cc12a263d"),
        layout<server_remove_texts_notify>("ab13f71cc12a263d"),
        layout<server_get_text_request>("b788af23429c3b3c"),
        layout<server_get_text_response>("7905de3f245cd336"),
        layout<server_get_texts_request>("b4c756f2db161ed5"),
        layout<server_get_texts_response>("83121eef4df6d402"),
        layout<server_get_text_file_request>("e3e31ddfbbf990bf"),
        layout<server_get_text_file_response>("ab87417cdc7d55c6"),
        layout<server_get_text_file_data_request>("f3f5f44f7ea2f6aa"),
        layout<server_get_text_file_data_response>("c3be477641e9b188"),
        layout<server_get_text_file_image_request>("e3e31ddfbbf990bf"),
        layout<server_get_text_file_image_response>("8a19a4439d051c31"),
        layout<server_remove_text_file_request>("e3e31ddfbbf990bf"),
        layout<server_remove_text_file_response>("3cb4f4e501c29dfe"),
        layout<server_remove_text_file_notify>("3cb4f4e501c29dfe"),
    };
    return rows;
}

} // namespace tav::test
