// Rooms and channels as records, membership writes, notes, push tokens, read and mute
// states, quantum conversations and the attachments of texts, on the content fixture.
#include "core/clock.h"
#include "db/table/channel_table.h"
#include "db/table/fcm_token_table.h"
#include "db/table/note_table.h"
#include "db/table/quantum_table.h"
#include "db/table/quantum_text_file_table.h"
#include "db/table/room_table.h"
#include "db/table/room_text_file_table.h"
#include "db/table/server_text_table.h"
#include "db/table/user_state_table.h"
#include "db/table/user_text_file_table.h"
#include "db/sql_exception.h"
#include "message/atomic_bits.h"
#include "message/channel_data.h"
#include "message/file_data.h"
#include "message/note_data.h"
#include "message/role_data.h"
#include "message/room_data.h"
#include "message/user/user_data.h"

#include "content_fixture.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tav {
namespace {

using content_tables_test = test::content_fixture;

// Keeps the order of the records, so a comparison with a list of ids checks the sorting of a query
// as well as its content. The pointers are followed without a check, so the list must not hold an
// empty one.
template <typename Record>
std::vector<std::uint64_t> ids(const std::vector<std::shared_ptr<Record>>& records)
{
    std::vector<std::uint64_t> result;
    for (const auto& record : records)
        result.push_back(record->id);
    return result;
}

// Reads room 1 in five ways and expects the same columns from all of them; what may differ is the
// part that depends on the reader, namely the bits, the read marker and the unread counts.
TEST_F(content_tables_test, rooms_with_the_readers_state)
{
    // The numbers differ from one another, so a query that mixes up two of these columns fails.
    // Bob, user 2, gets a state with texts read up to 17 and the room muted. This has to come
    // before the rows below, which run their queries while the array is built.
    db->execute("UPDATE room SET social_id = 5, category = 'cat', color = 3, rank = 4, status = 2 WHERE id = 1;"
                "INSERT INTO user_room_state(owner_id, room_id, last_read_id, muted) VALUES (2, 1, 17, 1);");
    struct row
    {
        const char* name;
        std::shared_ptr<room_data> room;
        bool owner, muted;
        std::uint64_t last_read_id;
        std::uint32_t unread, unread_mentions;
    };
    // Room 1 holds texts 1 to 19. alice has no state, so all 19 are unread, her own included, and
    // two mention her: text 1 at 0 and text 2 at 9. Bob has read up to 17, which leaves 18 and 19,
    // fillers without mentions. Without a reader there is no state to count from and everything is
    // 0.
    const row rows[] = {
        {"plain", room_get(db, 1), false, false, 0, 0, 0},
        {"owner without state: every text and mention is unread", room_get(db, 1, 1), true, false, 0, 19, 2},
        {"reader with state", room_get(db, 1, 2), false, true, 17, 2, 0},
        {"channel list", channel_get_rooms(db, 1, 1).at(0), true, false, 0, 19, 2},
        {"plain channel list", channel_get_rooms(db, 1).at(0), false, false, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A missing room ends the whole test here, as the lines below follow the pointer.
        ASSERT_TRUE(r.room);
        EXPECT_EQ(r.room->id, 1u);
        EXPECT_EQ(r.room->channel_id, 1u);
        EXPECT_EQ(r.room->owner_id, 1u);
        EXPECT_EQ(r.room->social_id, 5u);
        EXPECT_EQ(r.room->category, "cat");
        EXPECT_EQ(r.room->color, 3u);
        EXPECT_EQ(r.room->rank, 4u);
        EXPECT_EQ(r.room->name, "Lobby");
        EXPECT_EQ(r.room->status, 2);
        EXPECT_EQ(r.room->type, 1);
        EXPECT_EQ(has_bits(r.room->bits, room_data::bit_owner), r.owner);
        EXPECT_EQ(has_bits(r.room->bits, room_data::bit_muted), r.muted);
        EXPECT_EQ(r.room->last_read_id, r.last_read_id);
        EXPECT_EQ(r.room->unread, r.unread);
        EXPECT_EQ(r.room->unread_mentions, r.unread_mentions);
    }
    EXPECT_FALSE(room_get(db, 99));
    EXPECT_FALSE(room_get(db, 99, 1));
    // Bob gets all four rooms, even room 4 in closed channel 5. The reader's id adds his state to
    // the records; it does not filter by what he may see.
    EXPECT_EQ(room_get_rooms(db).size(), 4u);
    EXPECT_EQ(room_get_rooms(db, 2).size(), 4u);
    // Keyed by channel id. Channel 4 has no room and so no entry: the four keys are 1, 2, 3 and 5.
    const auto groups = room_get_rooms_by_channel(db, 1);
    EXPECT_EQ(groups.size(), 4u);
    EXPECT_EQ(ids(groups.at(5)), std::vector<std::uint64_t>{4});
    EXPECT_EQ(room_get_rooms_by_channel(db).at(1).size(), 1u);
    EXPECT_TRUE(room_is_owner(db, 2, 2));
    EXPECT_TRUE(room_is_social(db, 1));
    EXPECT_FALSE(room_is_social(db, 2));
    EXPECT_TRUE(channel_get_rooms(db, 4).empty());
}

TEST_F(content_tables_test, channels_and_their_members)
{
    db->execute("UPDATE channel SET color = 6, category = 'c', rank = 2 WHERE id = 1");
    const auto plain = channel_get(db, 1);
    const auto as_bob = channel_get(db, 1, 2);
    ASSERT_TRUE(plain && as_bob);
    EXPECT_EQ(plain->color, 6u);
    EXPECT_EQ(plain->category, "c");
    EXPECT_EQ(plain->rank, 2u);
    EXPECT_EQ(plain->name, "Public");
    EXPECT_FALSE(has_bits(plain->bits, channel_data::bit_muted));
    EXPECT_TRUE(has_bits(as_bob->bits, channel_data::bit_muted));
    // The secret bit belongs to the channel and is set without a reader, while the muted bit above
    // needs one.
    EXPECT_TRUE(has_bits(channel_get(db, 2)->bits, channel_data::bit_secret));
    EXPECT_FALSE(channel_get(db, 99));
    EXPECT_EQ(channel_get_all(db).size(), 5u);
    EXPECT_EQ(channel_get_all(db, 2).size(), 5u);

    EXPECT_EQ(channel_role_upsert(db, 2, 4), 1u);
    // Moves the stamp back to a known value, so that the second upsert can be seen to renew it.
    db->execute("UPDATE channel_role SET created = 5 WHERE channel_id = 2");
    EXPECT_EQ(channel_role_upsert(db, 2, 4), 1u);
    // One row, with a newer created: repeating the link refreshes it instead of adding a second
    // one, and still reports 1.
    EXPECT_EQ(value("SELECT COUNT(*) || '/' || (created > 5) FROM channel_role WHERE channel_id = 2"), "1/1");
    EXPECT_EQ(channel_user_upsert(db, 2, 4), 1u);
    EXPECT_EQ(channel_user_upsert(db, 2, 1), 1u);

    const auto roles = channel_get_roles(db, 2, 2);
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_EQ(roles[0]->name, "Hidden");
    EXPECT_TRUE(has_bits(roles[0]->bits, role_data::bit_owner));
    EXPECT_EQ(roles[0]->permissions, 128u);
    // Read as alice. The order ignores case, since by bytes 'B' comes before 'a' and Bob would be
    // first. The owner bit is on alice although Bob owns channel 2, and the muted bit on Bob comes
    // from her own state towards him.
    const auto users = channel_get_users(db, 2, 1);
    EXPECT_EQ(ids(users), (std::vector<std::uint64_t>{1, 2, 4})); // alice, Bob, bob by name
    EXPECT_TRUE(has_bits(users[0]->bits, user_data::bit_owner));
    EXPECT_TRUE(has_bits(users[1]->bits, user_data::bit_muted));
    EXPECT_FALSE(has_bits(channel_get_users(db, 2)[1]->bits, user_data::bit_muted));

    EXPECT_EQ(channel_role_remove(db, 2, 4), 1);
    // Removing a link that is gone is no error; it reports 0 rows.
    EXPECT_EQ(channel_role_remove(db, 2, 4), 0);
    EXPECT_EQ(channel_user_remove(db, 2, 4), 1);
    EXPECT_TRUE(channel_get_roles(db, 5, 1).empty());
    EXPECT_TRUE(channel_get_users(db, 5, 1).empty());
}

TEST_F(content_tables_test, notes_and_their_files)
{
    // Three kinds of note: a plain one with two files, a social one without files, and one by Bob
    // with a cipher text and one file.
    db->execute("INSERT INTO note(id, owner_id, social_id, cipher_text, created, name, text) VALUES "
                "(1, 1, NULL, NULL, 1, 'plain', 'hello'), (2, 1, 4, NULL, 2, 'social', NULL), "
                "(3, 2, NULL, x'cc', 3, 'ciphered', NULL);"
                "INSERT INTO note_file(id, note_id, owner_id, created, hash, name, size, animation) VALUES "
                "(1, 1, 1, 1, x'f1', 'one', 1, 1), (2, 1, 1, 1, x'f2', 'two', 2, 0), (3, 3, 2, 1, x'f3', 'three', 3, 0);");
    const auto note = note_get(db, 1);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text, "hello");
    EXPECT_EQ(ids(note->files), (std::vector<std::uint64_t>{1, 2}));
    // note_get takes no reader, yet both files carry the owner bit.
    for (const auto& file : note->files)
        EXPECT_TRUE(has_bits(file->bits, file_data::bit_owner));
    EXPECT_TRUE(has_bits(note->files[0]->bits, file_data::bit_animation));
    EXPECT_TRUE(note_get(db, 2)->files.empty());
    EXPECT_FALSE(note_get(db, 9));

    // One call returns the notes of alice with the files sorted to their notes: two for note 1 and
    // an empty list for note 2.
    const auto notes = note_get_notes(db, 1);
    EXPECT_EQ(ids(notes), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(notes[0]->files.size(), 2u);
    EXPECT_TRUE(notes[1]->files.empty());
    EXPECT_TRUE(note_get_notes(db, 3).empty());

    EXPECT_TRUE(note_is_owner(db, 1, 1));
    EXPECT_FALSE(note_is_owner(db, 3, 1));
    EXPECT_FALSE(note_is_ciphered_or_social(db, 1));
    EXPECT_TRUE(note_is_ciphered_or_social(db, 2));
    EXPECT_TRUE(note_is_ciphered_or_social(db, 3));
    // A note that does not exist gives false as well, so false does not prove that there is a
    // plain note.
    EXPECT_FALSE(note_is_ciphered_or_social(db, 9));
    EXPECT_TRUE(note_file_is_owner(db, 3, 2));
    EXPECT_FALSE(note_file_is_ciphered_or_social(db, 1));
    EXPECT_EQ(note_file_get(db, 2, 1)->name, "two");
    // File 3 belongs to note 3 and to Bob, so asking for it with 1 gives an empty pointer.
    EXPECT_FALSE(note_file_get(db, 3, 1));
    EXPECT_EQ(note_file_get_files(db, 1).size(), 2u);
}

// One long scenario in which the steps build on each other: who holds a token, who has muted what
// and who is active all carry over to the checks further down.
TEST_F(content_tables_test, push_tokens)
{
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    const auto first = fcm_token_upsert(db, "device", 1, 7, 1, now);
    EXPECT_NE(first, 0u);
    // Sets both stamps back to 1, so that the next registration shows which of them it touches.
    db->execute("UPDATE fcm_token SET created = 1, modified = 1");
    EXPECT_EQ(fcm_token_upsert(db, "device", 1, 7, 2, now), first);
    // Same token, user and device: still one row, created kept, platform changed to 2 and modified
    // moved forward.
    EXPECT_EQ(value("SELECT COUNT(*) || '/' || created || '/' || platform || '/' || (modified > 1) FROM fcm_token"),
              "1/1/2/1");
    // Same user and device as "device", but with platform 3, the value the room lookups below pass
    // last. It is missing from their results, yet it is stored and counted in the removal at the
    // end.
    fcm_token_upsert(db, "stale", 1, 7, 3, now);

    // A shared token goes to whoever registered it last.
    fcm_token_upsert(db, "shared", 3, 7, 1, now);
    // Makes carol's registration clearly older than the one by user 4 in the next line; with equal
    // stamps there would be no last registrant.
    db->execute("UPDATE fcm_token SET modified = 10 WHERE token = 'shared'");
    fcm_token_upsert(db, "shared", 4, 7, 1, now);
    // Writes rows as token=user and sorts them, so the checks do not depend on the order the query
    // returns.
    const auto holders = [&](const std::vector<push_token>& rows) {
        std::vector<std::string> result;
        for (const auto& row : rows)
            result.push_back(row.token + "=" + std::to_string(row.user_id));
        std::sort(result.begin(), result.end());
        return result;
    };
    using strings = std::vector<std::string>;
    EXPECT_EQ(holders(fcm_token_get_room_tokens(db, 1, 1, 3)), (strings{"device=1", "shared=4"}));
    // The last registrant muted the room: the push for that token goes to the one before,
    // once that one (carol, removed in the fixture) is active again.
    user_room_state_upsert_muted(db, 4, 1, true);
    EXPECT_EQ(holders(fcm_token_get_room_tokens(db, 1, 1, 3)), (strings{"device=1"}));
    // The mute by user 4 stays in place, so the token now falls to carol. That mute covers room 1
    // alone; in room 3 below, "shared" goes to user 4 again.
    db->execute("UPDATE user SET active = 1 WHERE id = 3");
    EXPECT_EQ(holders(fcm_token_get_room_tokens(db, 1, 1, 3)), (strings{"device=1", "shared=3"}));
    // Room 3 lies in secret channel 3, linked to role User, which alice and bob hold.
    EXPECT_EQ(holders(fcm_token_get_secret_room_tokens(db, 3, 3, 3)), (strings{"device=1", "shared=4"}));

    // alice muted Bob in the fixture; muting a room leaves direct pushes alone.
    EXPECT_TRUE(fcm_token_get_user_tokens(db, 1, 2).empty());
    user_room_state_upsert_muted(db, 1, 1, true);
    EXPECT_EQ(fcm_token_get_user_tokens(db, 1, 3).size(), 1u);
    // A mute of one sender: pushes from user 3 stop, while those from user 4 still arrive in the
    // next check. The server mute after that stops user 4's as well.
    user_user_state_upsert_muted(db, 1, 3, true);
    EXPECT_TRUE(fcm_token_get_user_tokens(db, 1, 3).empty());
    EXPECT_EQ(fcm_token_get_user_tokens(db, 1, 4).size(), 1u);
    user_server_state_upsert_muted(db, 1, true);
    EXPECT_TRUE(fcm_token_get_user_tokens(db, 1, 4).empty());

    // A removed user is pushed nothing, directly or in a room.
    db->execute("UPDATE user SET active = 0 WHERE id = 1");
    EXPECT_TRUE(fcm_token_get_user_tokens(db, 1, 4).empty());
    // Lifts the server mute, so the empty result that follows comes from alice being inactive.
    user_server_state_upsert_muted(db, 1, false);
    EXPECT_TRUE(fcm_token_get_user_tokens(db, 1, 4).empty());
    EXPECT_EQ(holders(fcm_token_get_room_tokens(db, 1, 1, 3)), (strings{"shared=3"}));

    // Takes the token from both users who registered it, 3 and 4.
    EXPECT_EQ(fcm_token_remove(db, "shared"), 2);
    EXPECT_EQ(fcm_token_remove(db, "shared"), 0);
    EXPECT_EQ(fcm_token_remove_user(db, 1), 2) << "device and stale";
    EXPECT_EQ(value("SELECT COUNT(*) FROM fcm_token"), "0");
}

// A registration counts from when it was answered, and a write that waited for a lock lands
// after one answered later: its older stamp never replaces the newer row's stamp, device or
// platform, never ranks it above the newer registration of a shared token, and is the first a
// device's or a user's bound trims. Each case starts from no token.
TEST_F(content_tables_test, a_registration_written_late_never_outranks_one_answered_after_it)
{
    // Puts the whole table into one string, ordered by user and token, so a row too many fails
    // like a wrong column.
    const auto kept = [&] {
        return value("SELECT group_concat(t, ' ') FROM (SELECT token || ':' || user_id || ':' || device_id || ':' || "
                     "platform || ':' || modified AS t FROM fcm_token ORDER BY user_id, token)");
    };
    // The last argument is 99, a platform that none of the cases stores. Every entry ends with a
    // blank, which is why the expected strings do too.
    const auto pushed = [&] {
        std::vector<std::string> rows;
        for (const auto& row : fcm_token_get_room_tokens(db, 1, 1, 99))
            rows.push_back(row.token + "=" + std::to_string(row.user_id) + " ");
        std::sort(rows.begin(), rows.end());
        std::string users;
        for (const auto& row : rows)
            users += row;
        return users;
    };
    const struct
    {
        const char* name;
        std::function<void()> steps;
        std::string kept;   // token:user:device:platform:modified, by user and token
        std::string pushed; // a room text's pushes, token=user
    } cases[] = {
        {"one user's token registered again, the earlier registration written last",
         [&] {
             // The row keeps device 2, platform 2 and stamp 20; the call with stamp 10 arrives
             // second and changes nothing.
             fcm_token_upsert(db, "t", 1, 2, 2, 20);
             fcm_token_upsert(db, "t", 1, 1, 1, 10);
         },
         "t:1:2:2:20", "t=1 "},
        {"one device's token registered by two users, the earlier written last",
         [&] {
             // The same token for two users makes two rows, but one push, to the user with stamp
             // 20, though the row with 10 was written last.
             fcm_token_upsert(db, "t", 4, 1, 1, 20);
             fcm_token_upsert(db, "t", 1, 1, 1, 10);
         },
         "t:1:1:1:10 t:4:1:1:20", "t=4 "},
        {"a device's third token, registered before its two others",
         [&] {
             // Two of the three tokens of device 1 stay. The one dropped is "c", with the lowest
             // stamp 10, although it was written last.
             fcm_token_upsert(db, "a", 1, 1, 1, 20);
             fcm_token_upsert(db, "b", 1, 1, 1, 21);
             fcm_token_upsert(db, "c", 1, 1, 1, 10);
         },
         "a:1:1:1:20 b:1:1:1:21", "a=1 b=1 "},
        {"a user's ninth device, registered before the eight others",
         [&] {
             // Devices 1 to 8 get the stamps 21 to 28. The ninth device comes with 10 and is the
             // one trimmed, so the eight others stay.
             for (std::uint32_t device = 1; device <= 8; ++device)
                 fcm_token_upsert(db, "d" + std::to_string(device), 1, device, 1, 20 + device);
             fcm_token_upsert(db, "a", 1, 9, 1, 10);
         },
         "d1:1:1:1:21 d2:1:2:1:22 d3:1:3:1:23 d4:1:4:1:24 d5:1:5:1:25 d6:1:6:1:26 d7:1:7:1:27 d8:1:8:1:28",
         "d1=1 d2=1 d3=1 d4=1 d5=1 d6=1 d7=1 d8=1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db->execute("DELETE FROM fcm_token");
        c.steps();
        EXPECT_EQ(kept(), c.kept);
        EXPECT_EQ(pushed(), c.pushed);
    }
}

// A secret channel's room texts are pushed only to those who see the channel, by the rule of
// every channel check: owning the room, or the channel without the secret-channel bit, is not
// seeing it.
TEST_F(content_tables_test, secret_room_pushes_follow_the_sight_of_the_channel)
{
    // carol is inactive in the fixture. She has to be active here, or her missing pushes for room
    // 4 would prove nothing about sight.
    db->execute("UPDATE user SET active = 1 WHERE id = 3");
    db->execute("INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (5, 4, 4, 1, 'Lent', 1)");
    // One token per user, all different, so nobody loses a push to a later registrant of the same
    // token.
    for (const std::uint64_t user : {1, 2, 3, 4})
        fcm_token_upsert(db, "t" + std::to_string(user), user, 1, 1, 1);
    // Takes the room first, while the table function wants the channel first. 99 again matches no
    // stored platform.
    const auto pushed = [&](std::uint64_t room, std::uint64_t channel) {
        std::set<std::uint64_t> users;
        for (const auto& row : fcm_token_get_secret_room_tokens(db, channel, room, 99))
            users.insert(row.user_id);
        return users;
    };
    const struct
    {
        const char* name;
        std::uint64_t room;
        std::uint64_t channel;
        std::set<std::uint64_t> users;
    } cases[] = {
        {"a member, and the channel's owner holding the bit", 2, 2, {1, 2}},
        {"the holders of the linked role, not the channel's owner without the bit", 3, 3, {1, 4}},
        {"the room's and the channel's owner without the bit: nobody", 4, 5, {}},
        {"the channel's owner with the bit, not the room's owner", 5, 4, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pushed(c.room, c.channel), c.users);
    }
    // Role 1's bit counts for every owner, as in every other check.
    db->execute("UPDATE role SET permissions = permissions | 128 WHERE id = 1");
    // With bit 128 in role 1, carol, the owner of channel 5, now sees room 4, which nobody was
    // pushed before.
    EXPECT_EQ(pushed(4, 5), std::set<std::uint64_t>{3});
}

TEST_F(content_tables_test, read_markers_only_move_forward)
{
    EXPECT_EQ(user_room_state_upsert_muted(db, 3, 1, true), 1u);
    // IFNULL is needed because joining NULL with || makes the whole text NULL, which would hide
    // the other column.
    const auto state = [&] {
        return value("SELECT IFNULL(muted, 'NULL') || '/' || IFNULL(last_read_id, 'NULL') FROM user_room_state "
                     "WHERE owner_id = 3 AND room_id = 1");
    };
    EXPECT_EQ(state(), "1/NULL");
    // The row exists with a NULL marker from the mute above. The first mark must replace NULL,
    // although a plain comparison with NULL is not true in SQL.
    user_room_state_upsert_last_read_id(db, 3, 1, 9);
    EXPECT_EQ(state(), "1/9");
    // 5 is below the stored 9 and leaves it alone; the 12 that follows moves it on. Muting and
    // marking do not touch each other's column.
    user_room_state_upsert_last_read_id(db, 3, 1, 5);
    EXPECT_EQ(state(), "1/9");
    user_room_state_upsert_last_read_id(db, 3, 1, 12);
    user_room_state_upsert_muted(db, 3, 1, false);
    EXPECT_EQ(state(), "0/12");

    user_channel_state_upsert_last_read_id(db, 3, 1, 4);
    user_channel_state_upsert_muted(db, 3, 1, true);
    user_user_state_upsert_last_read_id(db, 3, 1, 7);
    user_user_state_upsert_last_read_id(db, 3, 1, 6);
    EXPECT_EQ(value("SELECT muted || '/' || last_read_id FROM user_channel_state WHERE owner_id = 3"), "1/4");
    EXPECT_EQ(value("SELECT last_read_id FROM user_user_state WHERE owner_id = 3"), "7");
    // Room 99 does not exist, so the write throws instead of leaving a state without a room.
    EXPECT_THROW(user_room_state_upsert_muted(db, 3, 99, true), sql_exception);
}

TEST_F(content_tables_test, quantum_conversations_and_members)
{
    db->execute("UPDATE quantum SET created = 1, modified = 1");
    EXPECT_EQ(quantum_upsert(db, 77), 77u);
    EXPECT_EQ(quantum_upsert(db, 99), 99u);
    // An existing conversation keeps created and gets a new modified; a new one, 99, starts with
    // both equal.
    EXPECT_EQ(value("SELECT created || '/' || (modified > 1) FROM quantum WHERE id = 77"), "1/1");
    EXPECT_EQ(value("SELECT created = modified FROM quantum WHERE id = 99"), "1");

    EXPECT_EQ(quantum_user_upsert(db, 77, 4), 1u);
    EXPECT_EQ(quantum_user_upsert(db, 77, 4), 1u);
    EXPECT_THROW(quantum_user_upsert(db, 55, 4), sql_exception);
    // A user without a name is listed last. SQLite sorts NULL first in ascending order, so the
    // query has to arrange this itself.
    db->execute("UPDATE user SET name = NULL WHERE id = 3");
    EXPECT_EQ(ids(quantum_user_get_users(db, 77)), (std::vector<std::uint64_t>{1, 2, 4, 3}));
    // The reader is left out of the list, so none of the others may carry the owner bit.
    const auto others = quantum_user_get_users(db, 77, 1);
    EXPECT_EQ(ids(others), (std::vector<std::uint64_t>{2, 4, 3}));
    for (const auto& user : others)
        EXPECT_FALSE(has_bits(user->bits, user_data::bit_owner));
    auto members = quantum_user_get_user_ids(db, 77);
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(quantum_user_remove(db, 77, 4), 1u);
    EXPECT_EQ(quantum_user_remove(db, 77, 4), 0u);
    EXPECT_TRUE(quantum_user_get_user_ids(db, 99).empty());

    // Conversations 77, 88 and the new 99. Their members, texts, files and mentions go with them:
    // counts cannot be negative, so a sum of 0 means four empty tables.
    EXPECT_EQ(quantum_remove_all(db), 3u);
    EXPECT_EQ(count("quantum_user") + count("quantum_text") + count("quantum_text_file") +
                  count("quantum_text_mention"),
              0);
}

TEST_F(content_tables_test, text_attachments)
{
    // File 14 now lacks a hash, as 13 does. Fetching one file by id still finds such rows.
    db->execute("UPDATE room_text_file SET hash = NULL WHERE id = 14");
    struct row
    {
        const char* name;
        std::shared_ptr<file_data> file;
        std::uint64_t id, owner_id, social_id;
        bool owner;
    };
    // The records are fetched while the array is built. For the anonymous text the owner id is 0,
    // but Bob still gets the owner bit on his own file. A quantum file reports its conversation,
    // 77, as social id.
    const row rows[] = {
        {"room", room_text_file_get(db, 11, 2, 1, 2), 11, 2, 7, true},
        {"room, another reader", room_text_file_get(db, 11, 2, 1, 1), 11, 2, 7, false},
        {"room, anonymous text hides its author", room_text_file_get(db, 14, 3, 1, 2), 14, 0, 0, true},
        {"room, without hash", room_text_file_get(db, 13, 2, 1, 2), 13, 2, 0, true},
        {"quantum, the conversation as social id", quantum_text_file_get(db, 12, 1, 77, 1), 12, 1, 77, true},
        {"direct, always the reader's", user_text_file_get(db, 11, 2, 1, 2), 11, 1, 0, true},
        {"server", server_text_file_get(db, 12, 1), 12, 1, 0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.file);
        EXPECT_EQ(r.file->id, r.id);
        EXPECT_EQ(r.file->owner_id, r.owner_id);
        EXPECT_EQ(r.file->social_id, r.social_id);
        EXPECT_EQ(has_bits(r.file->bits, file_data::bit_owner), r.owner);
    }
    // A NULL hash arrives as an empty string.
    EXPECT_EQ(room_text_file_get(db, 13, 2, 1, 2)->hash, "");
    EXPECT_EQ(user_text_file_get(db, 11, 2, 1, 2)->cipher_key, "\x4b");

    // Another text, room, conversation, owner or user finds nothing.
    EXPECT_FALSE(room_text_file_get(db, 11, 1, 1, 2));
    EXPECT_FALSE(room_text_file_get(db, 11, 2, 2, 2));
    EXPECT_FALSE(quantum_text_file_get(db, 12, 1, 88, 1));
    EXPECT_FALSE(user_text_file_get(db, 11, 2, 2, 2));
    EXPECT_FALSE(server_text_file_get(db, 12, 2));

    // Text 2 lists file 11 alone: 12 hangs on the quoted text 1, and 13 has no hash.
    EXPECT_EQ(ids(room_text_file_get_files(db, 2, 1, 2)), std::vector<std::uint64_t>{11});
    EXPECT_EQ(ids(quantum_text_file_get_files(db, 2, 77, 1)), std::vector<std::uint64_t>{11});
    // The direct files of text 2 are 11 and 13, so this list includes the one without a hash,
    // unlike the room list above.
    EXPECT_EQ(user_text_file_get_files(db, 2, 1, 2).size(), 2u);
    EXPECT_EQ(server_text_file_get_files(db, 1).size(), 2u);
    // The count takes 11 and 13, so it can be higher than the number of listed files.
    EXPECT_EQ(room_text_file_count(db, 2), 2u);
    EXPECT_EQ(room_text_file_count(db, 4), 0u);
    EXPECT_EQ(quantum_text_file_count(db, 2), 1u);
    EXPECT_EQ(user_text_file_count(db, 2), 2u);
    EXPECT_EQ(quantum_text_file_get_hashes(db).size(), 2u);

    EXPECT_TRUE(room_text_file_is_owner(db, 11, 2));
    EXPECT_FALSE(room_text_file_is_owner(db, 11, 1));
    EXPECT_TRUE(quantum_text_file_is_owner(db, 11, 77, 2));
    EXPECT_FALSE(quantum_text_file_is_owner(db, 11, 88, 2));
    // The owner of a direct file is the holder of the copy, here alice, although text 2 was
    // written by Bob.
    EXPECT_TRUE(user_text_file_is_owner(db, 11, 1));
    EXPECT_FALSE(user_text_file_is_owner(db, 11, 2));
    EXPECT_TRUE(server_text_file_is_owner(db, 11, 1));
}

} // namespace
} // namespace tav
