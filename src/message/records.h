// Every shared record, for the code that instantiates the codec: a record's codec reads and
// writes the records nested in it (a user's roles, a text's files), so all of them must be
// complete wherever one is packed or read.
#pragma once

#include "message/channel_data.h"
#include "message/fcm_room_data.h"
#include "message/fcm_user_data.h"
#include "message/file_data.h"
#include "message/folder_data.h"
#include "message/mention_data.h"
#include "message/note_data.h"
#include "message/opus_data.h"
#include "message/role_data.h"
#include "message/room_data.h"
#include "message/server/server_data.h"
#include "message/text_data.h"
#include "message/user/user_data.h"
#include "message/voip_data.h"
