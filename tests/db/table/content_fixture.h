// The table fixture's small world with content added: rooms, texts of rooms, direct chats,
// the server and a quantum conversation, with quotes, files and mentions, and enough filler
// texts to fill more than one page.
//
// Rooms: 1 in public channel 1 (owner alice), 2 in secret channel 2 (owner Bob), 3 in
// channel 3 (linked to role User), 4 in closed channel 5 (owner carol).
// Each text family has the same shape: text 1 by alice; text 2 by Bob quoting 1, urgent,
// with a file of its own (11), a file on the quote (12), a file without hash (13, never
// listed) and mentions at 5 (twice: users 3 and 4), 9 (alice) and, on text 1, at 0 (alice).
// Room text 3 is anonymous (Bob) with file 14; room text 4 lost its quote. Fillers follow
// up to id 19; text 20 belongs to another room, copy, owner or conversation.
#pragma once

#include "table_fixture.h"

namespace tav::test {

inline constexpr const char* content_sql = R"sql(
INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES
    (1, 1, 1, 1, 'Lobby', 1), (2, 2, 2, 1, 'Inner', 1), (3, 3, 1, 1, 'Linked', 1), (4, 5, 3, 1, 'Vault', 1);

INSERT INTO room_text(id, owner_id, room_id, quoted_id, anonymous, created, modified, quote_removed, signature, text,
    urgent, social_id) VALUES
    (1, 1, 1, NULL, 0, 101, 111, 0, x'51', 'first words', 0, NULL),
    (2, 2, 1, 1, 0, 102, NULL, 0, x'52', 'second, quoting', 1, 7),
    (3, 2, 1, NULL, 1, 103, NULL, 0, x'53', 'who said this', 0, NULL),
    (4, 1, 1, NULL, 0, 104, NULL, 1, NULL, 'lost quote', 0, NULL);
INSERT INTO room_text(id, owner_id, room_id, created, text)
    WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 19) SELECT i, 1, 1, 100 + i, 'filler' FROM n;
INSERT INTO room_text(id, owner_id, room_id, created, text) VALUES (20, 2, 2, 120, 'elsewhere');
INSERT INTO room_text_file(id, owner_id, room_id, text_id, created, hash, name, size, social_id) VALUES
    (11, 2, 1, 2, 1, x'f1', 'own.png', 10, 7), (12, 1, 1, 1, 1, x'f2', 'quoted.png', 20, NULL),
    (13, 2, 1, 2, 1, NULL, 'pending', 0, NULL), (14, 2, 1, 3, 1, x'f4', 'anon.txt', 40, NULL);
INSERT INTO room_text_mention(room_id, text_id, user_id, position) VALUES
    (1, 2, 4, 5), (1, 2, 3, 5), (1, 2, 1, 9), (1, 1, 1, 0);

INSERT INTO user_text(id, owner_id, user_id, quoted_id, created, modified, quote_removed, sent, signature, text,
    urgent, cipher_key, cipher_text) VALUES
    (1, 1, 2, NULL, 201, NULL, 0, 1, x'61', 'hi bob', 0, NULL, NULL),
    (2, 1, 2, 1, 202, NULL, 0, 0, x'62', 'hi alice', 1, x'c2', x'd2'),
    (3, 1, 2, NULL, 203, NULL, 1, 1, NULL, 'lost quote', 0, NULL, NULL);
INSERT INTO user_text(id, owner_id, user_id, created, sent, text)
    WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 19) SELECT i, 1, 2, 200 + i, 1, 'filler' FROM n;
INSERT INTO user_text(id, owner_id, user_id, created, sent, text) VALUES (20, 2, 1, 220, 1, 'the other copy');
INSERT INTO user_text_file(id, owner_id, user_id, text_id, created, hash, name, size, cipher_key) VALUES
    (11, 1, 2, 2, 1, x'f1', 'own.png', 10, x'4b'), (12, 1, 2, 1, 1, x'f2', 'quoted.png', 20, NULL),
    (13, 1, 2, 2, 1, NULL, 'pending', 0, NULL);
INSERT INTO user_text_mention(owner_id, text_id, user_id, position) VALUES
    (1, 2, 4, 5), (1, 2, 3, 5), (1, 2, 1, 9), (1, 1, 1, 0);

INSERT INTO server_text(id, owner_id, user_id, created, modified, signature, text, cipher_key, cipher_text) VALUES
    (1, 1, NULL, 301, 311, x'71', 'news', x'4b', x'43'),
    (2, 1, 2, 302, NULL, NULL, 'for Bob', NULL, NULL);
INSERT INTO server_text(id, owner_id, created, text)
    WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 19) SELECT i, 1, 300 + i, 'filler' FROM n;
INSERT INTO server_text(id, owner_id, created, text) VALUES (20, 2, 320, 'by Bob');
INSERT INTO server_text_file(id, owner_id, text_id, user_id, created, modified, hash, name, size, cipher_key) VALUES
    (11, 1, 2, 2, 1, 2, x'f1', 'own.png', 10, x'4b'), (12, 1, 1, NULL, 1, 2, x'f2', 'first.png', 20, NULL),
    (13, 1, 1, NULL, 1, 2, x'f3', 'second.png', 30, NULL);

INSERT INTO quantum(id, created, modified) VALUES (77, 1, 1), (88, 1, 1);
INSERT INTO quantum_user(quantum_id, user_id, created, modified) VALUES (77, 1, 1, 1), (77, 2, 1, 1), (77, 3, 1, 1);
INSERT INTO quantum_text(id, owner_id, quantum_id, quoted_id, created, modified, quote_removed, signature, text,
    urgent) VALUES
    (1, 1, 77, NULL, 401, 411, 0, x'81', 'first words', 0),
    (2, 2, 77, 1, 402, NULL, 0, x'82', 'second, quoting', 1),
    (3, 2, 77, NULL, 403, NULL, 1, NULL, 'lost quote', 0);
INSERT INTO quantum_text(id, owner_id, quantum_id, created, text)
    WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 19) SELECT i, 1, 77, 400 + i, 'filler' FROM n;
INSERT INTO quantum_text(id, owner_id, quantum_id, created, text) VALUES (20, 1, 88, 420, 'elsewhere');
INSERT INTO quantum_text_file(id, owner_id, quantum_id, text_id, created, hash, name, size) VALUES
    (11, 2, 77, 2, 1, x'f1', 'own.png', 10), (12, 1, 77, 1, 1, x'f2', 'quoted.png', 20);
INSERT INTO quantum_text_mention(quantum_id, text_id, user_id, position) VALUES
    (77, 2, 4, 5), (77, 2, 3, 5), (77, 2, 1, 9), (77, 1, 1, 0);
)sql";

class content_fixture : public table_fixture
{
protected:
    void SetUp() override
    {
        table_fixture::SetUp();
        db->execute(content_sql);
    }
};

} // namespace tav::test
