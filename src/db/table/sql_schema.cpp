/*
 * Holds the SQL that creates the database's tables, indexes, first rows and triggers, and hands it
 * out by table name. The scripts are constants, joined with their table names in ordered_scripts.
 * On the first call of a lookup that reads it, build_sql_schema walks that list once: it joins a
 * table's parts, fills the marks of the weight scripts, turns the lines into CR LF, and keeps the
 * results in a static object. The lookups at the end return views into that object, or an empty
 * result for a name it lacks. A creation script starts by dropping its table, so running one on a
 * table in use discards the rows.
 */
#include "db/table/sql_schema.h"

#include "db/table/record_weight.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

namespace tav {
namespace {

// The scripts are kept with bare line feeds and turned into CR LF lines once, when the
// schema is first used. The column lines are indented by one tab.

constexpr std::string_view config_script = R"sql(
-- ----------------------------------------------------------------------------
-- Config
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS config;
CREATE TABLE IF NOT EXISTS config (
	-- Primary Key
	id INTEGER PRIMARY KEY,

	-- Fields
	created INTEGER NOT NULL,
	description TEXT,
	dilithium_private_key BLOB,
	dilithium_public_key BLOB,
	dsa INTEGER DEFAULT 1, -- Ed25519
	ed25519_private_key BLOB,
	ed25519_public_key BLOB,
	icon_hash BLOB,
	icon_height INTEGER,
	icon_size INTEGER,
	icon_width INTEGER,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	kem INTEGER DEFAULT 1, -- X25519
	kyber_private_key BLOB,
	kyber_public_key BLOB,
	modified INTEGER,
	motd TEXT,
	name TEXT,
	secret BOOLEAN DEFAULT 1
);

-- Indexes
DROP INDEX IF EXISTS idx_config_icon_hash;
CREATE INDEX idx_config_icon_hash ON config(icon_hash);
DROP INDEX IF EXISTS idx_config_image_hash;
CREATE INDEX idx_config_image_hash ON config(image_hash);

-- Data
INSERT INTO config(id, created) VALUES(1, (strftime('%s','now') || substr(strftime('%f','now'),4)));
)sql";

// The parent of most other tables: deleting a user row cascades to the texts, files, notes, rooms,
// channels and states that name it, while a role merely loses its owner. SQLite applies this only
// on connections that have foreign key enforcement turned on. Each of the three public keys, the
// hash and its base58 text is unique by itself, so an insert that repeats any one of them fails.
// The name is not unique; its collation and its index ignore ASCII case.
constexpr std::string_view user_script = R"sql(
-- ----------------------------------------------------------------------------
-- User
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user;
CREATE TABLE IF NOT EXISTS user (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Fields
	active BOOLEAN DEFAULT 1,
	avatar INTEGER,
	created INTEGER NOT NULL,
	dilithium_public_key BLOB NOT NULL UNIQUE,
	ed25519_public_key BLOB NOT NULL UNIQUE,
	hash BLOB NOT NULL UNIQUE,
	hash_base58 TEXT NOT NULL UNIQUE,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	kyber_public_key BLOB NOT NULL UNIQUE,
	modified INTEGER,
	name TEXT collate nocase,
	online INTEGER
);

-- Indexes
DROP INDEX IF EXISTS idx_user_created;
CREATE INDEX idx_user_created ON user(created);
DROP INDEX IF EXISTS idx_user_dilithium_public_key;
CREATE INDEX idx_user_dilithium_public_key ON user(dilithium_public_key);
DROP INDEX IF EXISTS idx_user_ed25519_public_key;
CREATE INDEX idx_user_ed25519_public_key ON user(ed25519_public_key);
DROP INDEX IF EXISTS idx_user_kyber_public_key;
CREATE INDEX idx_user_kyber_public_key ON user(kyber_public_key);
DROP INDEX IF EXISTS idx_user_hash;
CREATE INDEX idx_user_hash ON user(hash);
DROP INDEX IF EXISTS idx_user_hash_base58;
CREATE INDEX idx_user_hash_base58 ON user(hash_base58);
DROP INDEX IF EXISTS idx_user_image_hash;
CREATE INDEX idx_user_image_hash ON user(image_hash);
DROP INDEX IF EXISTS idx_user_modified;
CREATE INDEX idx_user_modified ON user(modified);
DROP INDEX IF EXISTS idx_user_name;
CREATE INDEX idx_user_name ON user(name collate nocase);
)sql";

// Entries are keyed by hash and hold no reference to the user table, so a hash can be listed
// before a user with it exists and stays listed after that user is removed. Listing the same hash
// twice breaks the UNIQUE constraint.
constexpr std::string_view user_blacklist_script = R"sql(
-- ----------------------------------------------------------------------------
-- User Blacklist
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user_blacklist;
CREATE TABLE IF NOT EXISTS user_blacklist (
	-- Primary Key
	id INTEGER PRIMARY KEY,

	-- Fields
	created INTEGER NOT NULL,
	hash BLOB NOT NULL UNIQUE
);

-- Indexes
DROP INDEX IF EXISTS idx_user_blacklist_hash;
CREATE INDEX idx_user_blacklist_hash ON user_blacklist(hash);
)sql";

// A nonce can be used once per owner and recipient pair; rows with a NULL nonce do not collide,
// because SQLite counts NULLs as distinct in a UNIQUE constraint. Removing a quoted text clears
// quoted_id and keeps the text that quoted it. The CHECK passes for a NULL quoted_id, since a
// comparison with NULL is not false. The indexes on the foreign key columns matter for deletes
// too: without them SQLite scans this whole table for each removed parent row.
constexpr std::string_view user_text_script = R"sql(
-- ----------------------------------------------------------------------------
-- User Text
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user_text;
CREATE TABLE IF NOT EXISTS user_text (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	quoted_id INTEGER,
	text_id INTEGER,
	user_id INTEGER NOT NULL,

	-- Fields
	cipher_key BLOB,
	cipher_text BLOB,
	created INTEGER NOT NULL,
	modified INTEGER,
	nonce INTEGER,
	quote_removed BOOLEAN,
	sent BOOLEAN,
	signature BLOB,
	text TEXT,
	urgent BOOLEAN,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(quoted_id) REFERENCES user_text(id) ON DELETE SET NULL,
	FOREIGN KEY(text_id) REFERENCES user_text(id) ON DELETE SET NULL,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE,
	UNIQUE(nonce, owner_id, user_id),
	CHECK(id != quoted_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_user_text_owner_id;
CREATE INDEX idx_user_text_owner_id ON user_text(owner_id);
DROP INDEX IF EXISTS idx_user_text_quoted_id;
CREATE INDEX idx_user_text_quoted_id ON user_text(quoted_id);
DROP INDEX IF EXISTS idx_user_text_text_id;
CREATE INDEX idx_user_text_text_id ON user_text(text_id);
DROP INDEX IF EXISTS idx_user_text_user_id;
CREATE INDEX idx_user_text_user_id ON user_text(user_id);
DROP INDEX IF EXISTS idx_user_text_created;
CREATE INDEX idx_user_text_created ON user_text(created);
DROP INDEX IF EXISTS idx_user_text_nonce;
CREATE INDEX idx_user_text_nonce ON user_text(nonce);
)sql";

// Rows go with their text, their owner or the other user, whichever is removed first. file_id
// points to another row of this same table and is cleared, not cascaded, when that row goes.
// Unlike in user_text the nonce is indexed but not unique, so several files may carry the same
// one. The index on owner and hash together answers whether an owner has a file with a given
// digest without reading the rows.
constexpr std::string_view user_text_file_script = R"sql(
-- ----------------------------------------------------------------------------
-- Chat Text File
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user_text_file;
CREATE TABLE IF NOT EXISTS user_text_file (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	file_id INTEGER,
	owner_id INTEGER NOT NULL,
	text_id INTEGER NOT NULL,
	user_id INTEGER NOT NULL,

	-- Fields
	animation BOOLEAN,
	cipher_key BLOB,
	created INTEGER NOT NULL,
	hash BLOB,
	height INTEGER,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	modified INTEGER,
	name TEXT NOT NULL collate nocase,
	nonce INTEGER,
	size INTEGER,
	width INTEGER,

	-- Constraints
	FOREIGN KEY(file_id) REFERENCES user_text_file(id) ON DELETE SET NULL,
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(text_id) REFERENCES user_text(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_user_text_file_file_id;
CREATE INDEX idx_user_text_file_file_id ON user_text_file(file_id);
DROP INDEX IF EXISTS idx_user_text_file_owner_id;
CREATE INDEX idx_user_text_file_owner_id ON user_text_file(owner_id);
DROP INDEX IF EXISTS idx_user_text_file_text_id;
CREATE INDEX idx_user_text_file_text_id ON user_text_file(text_id);
DROP INDEX IF EXISTS idx_user_text_file_user_id;
CREATE INDEX idx_user_text_file_user_id ON user_text_file(user_id);
DROP INDEX IF EXISTS idx_user_text_file_created;
CREATE INDEX idx_user_text_file_created ON user_text_file(created);
DROP INDEX IF EXISTS idx_user_text_file_hash;
CREATE INDEX idx_user_text_file_hash ON user_text_file(hash);
DROP INDEX IF EXISTS idx_user_text_file_owner_id_hash;
CREATE INDEX idx_user_text_file_owner_id_hash ON user_text_file(owner_id, hash);
DROP INDEX IF EXISTS idx_user_text_file_image_hash;
CREATE INDEX idx_user_text_file_image_hash ON user_text_file(image_hash);
DROP INDEX IF EXISTS idx_user_text_file_name;
CREATE INDEX idx_user_text_file_name ON user_text_file(name collate nocase);
DROP INDEX IF EXISTS idx_user_text_file_nonce;
CREATE INDEX idx_user_text_file_nonce ON user_text_file(nonce);
)sql";

// No constraint ties a text to one row per user, so the same user may be mentioned several times
// in a text, told apart by position. Three separate cascades lead here, so removing the text, its
// owner or the mentioned user removes the row.
constexpr std::string_view user_text_mention_script = R"sql(
-- ----------------------------------------------------------------------------
-- User Text Mention
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user_text_mention;
CREATE TABLE IF NOT EXISTS user_text_mention (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	text_id INTEGER NOT NULL,
	user_id INTEGER NOT NULL,

	-- Fields
	position INTEGER NOT NULL,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(text_id) REFERENCES user_text(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_user_text_mention_owner_id;
CREATE INDEX idx_user_text_mention_owner_id ON user_text_mention(owner_id);
DROP INDEX IF EXISTS idx_user_text_mention_text_id;
CREATE INDEX idx_user_text_mention_text_id ON user_text_mention(text_id);
DROP INDEX IF EXISTS idx_user_text_mention_user_id;
CREATE INDEX idx_user_text_mention_user_id ON user_text_mention(user_id);
)sql";

// Has the same shape as the blacklist and is likewise free of references to user. Nothing in the
// schema stops a hash from standing in both tables, so which of them wins is up to the code that
// reads them.
constexpr std::string_view user_whitelist_script = R"sql(
-- ----------------------------------------------------------------------------
-- User Whitelist
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user_whitelist;
CREATE TABLE IF NOT EXISTS user_whitelist (
	-- Primary Key
	id INTEGER PRIMARY KEY,

	-- Fields
	created INTEGER NOT NULL,
	hash BLOB NOT NULL UNIQUE
);

-- Indexes
DROP INDEX IF EXISTS idx_user_whitelist_hash;
CREATE INDEX idx_user_whitelist_hash ON user_whitelist(hash);
)sql";

// Channels and rooms refer to each other: room_id may name one room and is cleared when that room
// goes, while removing the channel removes the rooms that lie in it. The table is created before
// room, which SQLite accepts because it looks up the parent table when rows are written, not when
// the child is created. Inserts, deletes and edits of the weighed text columns also fire the
// triggers of channel_tree_weight.
constexpr std::string_view channel_script = R"sql(
-- ----------------------------------------------------------------------------
-- Channel
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS channel;
CREATE TABLE IF NOT EXISTS channel (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	room_id INTEGER,

	-- Fields
	category TEXT,
	color INTEGER,
	created INTEGER NOT NULL,
	description TEXT,
	glyph TEXT,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	modified INTEGER,
	name TEXT NOT NULL collate nocase,
	nonce INTEGER,
	rank INTEGER,
	secret BOOLEAN NOT NULL DEFAULT 0,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(room_id) REFERENCES room(id) ON DELETE SET NULL,
	UNIQUE(nonce, owner_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_channel_owner_id;
CREATE INDEX idx_channel_owner_id ON channel(owner_id);
DROP INDEX IF EXISTS idx_channel_created;
CREATE INDEX idx_channel_created ON channel(created);
DROP INDEX IF EXISTS idx_channel_image_hash;
CREATE INDEX idx_channel_image_hash ON channel(image_hash);
DROP INDEX IF EXISTS idx_channel_name;
CREATE INDEX idx_channel_name ON channel(name collate nocase);
DROP INDEX IF EXISTS idx_channel_nonce;
CREATE INDEX idx_channel_nonce ON channel(nonce);
DROP INDEX IF EXISTS idx_channel_secret;
CREATE INDEX idx_channel_secret ON channel(secret);
)sql";

// The pair is the primary key, so a user is linked to a channel at most once and a second insert
// of the pair fails. That key serves lookups that start from the channel; the separate index on
// user_id serves those that start from the user.
constexpr std::string_view channel_user_script = R"sql(
-- ----------------------------------------------------------------------------
-- Channel User
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS channel_user;
CREATE TABLE IF NOT EXISTS channel_user (
	-- Primary Key
	channel_id INTEGER NOT NULL,
	user_id INTEGER NOT NULL,

	-- Fields
	created INTEGER NOT NULL,

	-- Constraints
	PRIMARY KEY(channel_id, user_id),
	FOREIGN KEY(channel_id) REFERENCES channel(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_channel_user_channel_id;
CREATE INDEX idx_channel_user_channel_id ON channel_user(channel_id);
DROP INDEX IF EXISTS idx_channel_user_user_id;
CREATE INDEX idx_channel_user_user_id ON channel_user(user_id);
)sql";

// user_id has no foreign key here, so removing a user does not cascade to these rows. A token may
// appear under several users but once under each. The definition of device_id must agree with its
// entry in added_columns, which brings older files up to this shape. SQLite puts an added column
// last in the table, while here it stands before modified, so statements must name their columns
// and not count on their position.
constexpr std::string_view fcm_token_script = R"sql(
-- ----------------------------------------------------------------------------
-- FCM Token
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS fcm_token;
CREATE TABLE IF NOT EXISTS fcm_token (
	-- Primary Key
	id INTEGER PRIMARY KEY,

	-- Foreign Keys
	user_id INTEGER NOT NULL,

	-- Fields
	created INTEGER NOT NULL,
	device_id INTEGER NOT NULL DEFAULT 0, -- the id every message of the device carries
	modified INTEGER NOT NULL, -- NOTE: SQL assumes NOT NULL
	platform INTEGER,
	token TEXT NOT NULL,

	-- Constraints
	UNIQUE(token, user_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_fcm_token_user_id;
CREATE INDEX idx_fcm_token_user_id ON fcm_token(user_id);
DROP INDEX IF EXISTS idx_fcm_token_modified;
CREATE INDEX idx_fcm_token_modified ON fcm_token(modified);
DROP INDEX IF EXISTS idx_fcm_token_token;
CREATE INDEX idx_fcm_token_token ON fcm_token(token);
)sql";

// Every insert and delete, and each edit of owner_id or of a weighed text column, also moves the
// owner's row in note_weight through triggers. A new column whose text should count must therefore
// be added to the column list in record_weight.h as well. social_id carries no foreign key, so its
// value is not checked against any table.
constexpr std::string_view note_script = R"sql(
-- ----------------------------------------------------------------------------
-- Note
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS note;
CREATE TABLE IF NOT EXISTS note (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	social_id INTEGER,

	-- Fields
	category TEXT,
	cipher_text BLOB,
	color INTEGER,
	created INTEGER NOT NULL,
	description TEXT,
	glyph TEXT,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	modified INTEGER,
	name TEXT,
	nonce INTEGER,
	rank INTEGER,
	signature BLOB,
	text TEXT,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	UNIQUE(nonce, owner_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_note_owner_id;
CREATE INDEX idx_note_owner_id ON note(owner_id);
DROP INDEX IF EXISTS idx_note_image_hash;
CREATE INDEX idx_note_image_hash ON note(image_hash);
DROP INDEX IF EXISTS idx_note_nonce;
CREATE INDEX idx_note_nonce ON note(nonce);
)sql";

// The file has an owner_id of its own beside its note's, and note_weight counts it under that one,
// not under the note's owner. Removing the note removes its files by cascade, and their delete
// trigger takes them off the totals. A nonce may be used once per owner and note.
constexpr std::string_view note_file_script = R"sql(
-- ----------------------------------------------------------------------------
-- Note File
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS note_file;
CREATE TABLE IF NOT EXISTS note_file (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	note_id INTEGER NOT NULL,
	owner_id INTEGER NOT NULL,
	social_id INTEGER,

	-- Fields
	animation BOOLEAN,
	cipher_text BLOB,
	created INTEGER NOT NULL,
	hash BLOB,
	height INTEGER,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	modified INTEGER,
	name TEXT NOT NULL collate nocase,
	nonce INTEGER,
	size INTEGER,
	width INTEGER,

	-- Constraints
	FOREIGN KEY(note_id) REFERENCES note(id) ON DELETE CASCADE,
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	UNIQUE(nonce, owner_id, note_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_note_file_owner_id;
CREATE INDEX idx_note_file_owner_id ON note_file(owner_id);
DROP INDEX IF EXISTS idx_note_file_note_id;
CREATE INDEX idx_note_file_note_id ON note_file(note_id);
DROP INDEX IF EXISTS idx_note_file_hash;
CREATE INDEX idx_note_file_hash ON note_file(hash);
DROP INDEX IF EXISTS idx_note_file_owner_id_hash;
CREATE INDEX idx_note_file_owner_id_hash ON note_file(owner_id, hash);
DROP INDEX IF EXISTS idx_note_file_image_hash;
CREATE INDEX idx_note_file_image_hash ON note_file(image_hash);
DROP INDEX IF EXISTS idx_note_file_nonce;
CREATE INDEX idx_note_file_nonce ON note_file(nonce);
)sql";

// Three roles are seeded with fixed ids 1 to 3, so the first role added later gets id 4. Names are
// unique without regard to ASCII case: a new role "admin" clashes with the seeded "Admin". The
// created value joins the seconds with the digits after the point, so 1700000000 and "07.123" give
// 1700000000123, which the INTEGER column stores as a number of milliseconds. One seeded limit is
// 4294967296, just past 32 bits, so the size columns need 64-bit reads. A role outlives its owner,
// whose id is set to NULL.
constexpr std::string_view role_script = R"sql(
-- ----------------------------------------------------------------------------
-- Role
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS role;
CREATE TABLE IF NOT EXISTS role (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER,

	-- Fields
	color INTEGER,
	created INTEGER NOT NULL,
	modified INTEGER,
	name TEXT NOT NULL UNIQUE collate nocase,
	nonce INTEGER,
	permissions INTEGER,
	rank INTEGER,
	visible BOOLEAN DEFAULT 1,

	-- Limits
	attachment_size INTEGER, -- Quantum Rooms
	private_attachment_size INTEGER, -- DMs, Groups, and SE Rooms
	public_attachment_size INTEGER, -- Private/Public Rooms
	attachment_storage_size INTEGER,
	attachments INTEGER,
	file_size INTEGER,
	file_storage_size INTEGER,
	message_size INTEGER,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE SET NULL,
	UNIQUE(nonce, owner_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_role_owner_id;
CREATE INDEX idx_role_owner_id ON role(owner_id);
DROP INDEX IF EXISTS idx_role_name;
CREATE INDEX idx_role_name ON role(name collate nocase);
DROP INDEX IF EXISTS idx_role_nonce;
CREATE INDEX idx_role_nonce ON role(nonce);
DROP INDEX IF EXISTS idx_role_rank;
CREATE INDEX idx_role_rank ON role(rank);

-- Data
INSERT INTO role(id,color,created,name,permissions,rank,attachment_size,private_attachment_size,public_attachment_size,attachment_storage_size,attachments,file_size,file_storage_size,message_size) VALUES(1, 16490837, (strftime('%s','now') || substr(strftime('%f','now'),4)), 'Default', 483359, 100, 16777216, 2097152, 6291456, 104857600, 1, 16777216, 104857600, 2048);
INSERT INTO role(id,color,created,name,permissions,rank,attachment_size,private_attachment_size,public_attachment_size,attachment_storage_size,attachments,file_size,file_storage_size,message_size) VALUES(2, 15490431, (strftime('%s','now') || substr(strftime('%f','now'),4)), 'Admin', 524287, 1, 4294967296, 31457280, 31457280, 262144000, 8, 4294967296, 26843545600, 16384);
INSERT INTO role(id,color,created,name,permissions,rank,attachment_size,private_attachment_size,public_attachment_size,attachment_storage_size,attachments,file_size,file_storage_size,message_size) VALUES(3, 5751976, (strftime('%s','now') || substr(strftime('%f','now'),4)), 'User', 485407, 4, 1073741824, 6291456, 16777216, 262144000, 4, 1073741824, 5368709120, 8192);
)sql";

// Links a role to a channel at most once. It is a pure link table: removing either side removes
// the link and leaves the other side alone. It stands after both channel and role in the creation
// order.
constexpr std::string_view channel_role_script = R"sql(
-- ----------------------------------------------------------------------------
-- Channel Role
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS channel_role;
CREATE TABLE IF NOT EXISTS channel_role (
	-- Primary Key
	channel_id INTEGER NOT NULL,
	role_id INTEGER NOT NULL,

	-- Fields
	created INTEGER NOT NULL,

	-- Constraints
	PRIMARY KEY(channel_id, role_id),
	FOREIGN KEY(channel_id) REFERENCES channel(id) ON DELETE CASCADE,
	FOREIGN KEY(role_id) REFERENCES role(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_channel_role_channel_id;
CREATE INDEX idx_channel_role_channel_id ON channel_role(channel_id);
DROP INDEX IF EXISTS idx_channel_role_role_id;
CREATE INDEX idx_channel_role_role_id ON channel_role(role_id);
)sql";

// The primary key starts with user_id although role_id is declared first, so the key itself
// already serves a search for all roles of one user. The index on role_id covers the opposite
// question, which users hold a role, and also speeds up the cascade when a role is removed.
constexpr std::string_view user_role_script = R"sql(
-- ----------------------------------------------------------------------------
-- User Role
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user_role;
CREATE TABLE IF NOT EXISTS user_role (
	-- Primary Key
	role_id INTEGER NOT NULL,
	user_id INTEGER NOT NULL,

	-- Fields
	created INTEGER NOT NULL,

	-- Constraints
	PRIMARY KEY(user_id, role_id),
	FOREIGN KEY(role_id) REFERENCES role(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_user_role_role_id;
CREATE INDEX idx_user_role_role_id ON user_role(role_id);
DROP INDEX IF EXISTS idx_user_role_user_id;
CREATE INDEX idx_user_role_user_id ON user_role(user_id);
)sql";

// channel_id may be NULL, which makes a room that belongs to no channel; channel_tree_weight then
// counts it in the row of the whole tree and in no channel's row. Moving a room to another channel
// fires the update trigger through channel_id, even when no text changes. The removal of a room
// cascades to its folders, files and texts.
constexpr std::string_view room_script = R"sql(
-- ----------------------------------------------------------------------------
-- Room
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS room;
CREATE TABLE IF NOT EXISTS room (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	channel_id INTEGER,
	owner_id INTEGER NOT NULL,
	social_id INTEGER,

	-- Fields
	category TEXT,
	color INTEGER,
	created INTEGER NOT NULL,
	description TEXT,
	glyph TEXT,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	modified INTEGER,
	name TEXT NOT NULL collate nocase,
	nonce INTEGER,
	rank INTEGER,
	status INTEGER,
	type INTEGER,

	-- Constraints
	FOREIGN KEY(channel_id) REFERENCES channel(id) ON DELETE CASCADE,
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	UNIQUE(nonce, owner_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_room_channel_id;
CREATE INDEX idx_room_channel_id ON room(channel_id);
DROP INDEX IF EXISTS idx_room_owner_id;
CREATE INDEX idx_room_owner_id ON room(owner_id);
DROP INDEX IF EXISTS idx_room_image_hash;
CREATE INDEX idx_room_image_hash ON room(image_hash);
DROP INDEX IF EXISTS idx_room_name;
CREATE INDEX idx_room_name ON room(name collate nocase);
DROP INDEX IF EXISTS idx_room_nonce;
CREATE INDEX idx_room_nonce ON room(nonce);
)sql";

// Folders nest through folder_id, and a NULL there marks one without a parent folder. Removing a
// folder cascades to the folders below it level by level, and through room_file to the files
// inside each. owner_id may be NULL here, unlike in room, so readers must expect a folder without
// an owner.
constexpr std::string_view room_folder_script = R"sql(
-- ----------------------------------------------------------------------------
-- Room Folder
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS room_folder;
CREATE TABLE IF NOT EXISTS room_folder (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	folder_id INTEGER,
	owner_id INTEGER,
	room_id INTEGER NOT NULL,
	social_id INTEGER,

	-- Fields
	created INTEGER NOT NULL,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	modified INTEGER,
	name TEXT NOT NULL collate nocase,
	nonce INTEGER,
	size INTEGER,

	-- Constraints
	FOREIGN KEY(folder_id) REFERENCES room_folder(id) ON DELETE CASCADE,
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(room_id) REFERENCES room(id) ON DELETE CASCADE,
	UNIQUE(nonce, owner_id, room_id, folder_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_room_folder_folder_id;
CREATE INDEX idx_room_folder_folder_id ON room_folder(folder_id);
DROP INDEX IF EXISTS idx_room_folder_owner_id;
CREATE INDEX idx_room_folder_owner_id ON room_folder(owner_id);
DROP INDEX IF EXISTS idx_room_folder_room_id;
CREATE INDEX idx_room_folder_room_id ON room_folder(room_id);
DROP INDEX IF EXISTS idx_room_folder_created;
CREATE INDEX idx_room_folder_created ON room_folder(created);
DROP INDEX IF EXISTS idx_room_folder_image_hash;
CREATE INDEX idx_room_folder_image_hash ON room_folder(image_hash);
DROP INDEX IF EXISTS idx_room_folder_name;
CREATE INDEX idx_room_folder_name ON room_folder(name collate nocase);
DROP INDEX IF EXISTS idx_room_folder_nonce;
CREATE INDEX idx_room_folder_nonce ON room_folder(nonce);
)sql";

// A file hangs from its room and, when folder_id is set, from a folder too; the removal of either
// deletes the row. The schema does not check that the folder lies in the same room, so the writer
// has to keep room_id and folder_id in step. Two combined indexes find a digest among the files of
// one owner or of one room.
constexpr std::string_view room_file_script = R"sql(
-- ----------------------------------------------------------------------------
-- Room File
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS room_file;
CREATE TABLE IF NOT EXISTS room_file (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	folder_id INTEGER,
	owner_id INTEGER,
	room_id INTEGER NOT NULL,
	social_id INTEGER,

	-- Fields
	animation BOOLEAN,
	created INTEGER NOT NULL,
	hash BLOB,
	height INTEGER,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	modified INTEGER,
	name TEXT NOT NULL collate nocase,
	nonce INTEGER,
	size INTEGER,
	width INTEGER,

	-- Constraints
	FOREIGN KEY(folder_id) REFERENCES room_folder(id) ON DELETE CASCADE,
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(room_id) REFERENCES room(id) ON DELETE CASCADE,
	UNIQUE(nonce, owner_id, room_id, folder_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_room_file_folder_id;
CREATE INDEX idx_room_file_folder_id ON room_file(folder_id);
DROP INDEX IF EXISTS idx_room_file_owner_id;
CREATE INDEX idx_room_file_owner_id ON room_file(owner_id);
DROP INDEX IF EXISTS idx_room_file_room_id;
CREATE INDEX idx_room_file_room_id ON room_file(room_id);
DROP INDEX IF EXISTS idx_room_file_created;
CREATE INDEX idx_room_file_created ON room_file(created);
DROP INDEX IF EXISTS idx_room_file_hash;
CREATE INDEX idx_room_file_hash ON room_file(hash);
DROP INDEX IF EXISTS idx_room_file_owner_id_hash;
CREATE INDEX idx_room_file_owner_id_hash ON room_file(owner_id, hash);
DROP INDEX IF EXISTS idx_room_file_room_id_hash;
CREATE INDEX idx_room_file_room_id_hash ON room_file(room_id, hash);
DROP INDEX IF EXISTS idx_room_file_image_hash;
CREATE INDEX idx_room_file_image_hash ON room_file(image_hash);
DROP INDEX IF EXISTS idx_room_file_name;
CREATE INDEX idx_room_file_name ON room_file(name collate nocase);
DROP INDEX IF EXISTS idx_room_file_nonce;
CREATE INDEX idx_room_file_nonce ON room_file(nonce);
)sql";

// The nonce is unique per owner and room, so the same value may be used again in another room.
// Even an anonymous text needs its owner_id: the column is NOT NULL, and the flag leaves it to the
// readers to withhold it. A quoted text that is removed leaves the quoting one in place with
// quoted_id cleared.
constexpr std::string_view room_text_script = R"sql(
-- ----------------------------------------------------------------------------
-- Room Text
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS room_text;
CREATE TABLE IF NOT EXISTS room_text (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	quoted_id INTEGER,
	room_id INTEGER NOT NULL,
	social_id INTEGER,

	-- Fields
	anonymous BOOLEAN,
	created INTEGER NOT NULL,
	modified INTEGER,
	nonce INTEGER,
	quote_removed BOOLEAN,
	signature BLOB,
	text TEXT,
	urgent BOOLEAN,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(quoted_id) REFERENCES room_text(id) ON DELETE SET NULL,
	FOREIGN KEY(room_id) REFERENCES room(id) ON DELETE CASCADE,
	UNIQUE(nonce, owner_id, room_id),
	CHECK (id != quoted_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_room_text_owner_id;
CREATE INDEX idx_room_text_owner_id ON room_text(owner_id);
DROP INDEX IF EXISTS idx_room_text_quoted_id;
CREATE INDEX idx_room_text_quoted_id ON room_text(quoted_id);
DROP INDEX IF EXISTS idx_room_text_room_id;
CREATE INDEX idx_room_text_room_id ON room_text(room_id);
DROP INDEX IF EXISTS idx_room_text_created;
CREATE INDEX idx_room_text_created ON room_text(created);
DROP INDEX IF EXISTS idx_room_text_nonce;
CREATE INDEX idx_room_text_nonce ON room_text(nonce);
)sql";

// room_id repeats what the text already implies, so that the files of a room can be searched by
// digest without a join. The schema does not compare it with the room of the text, so a writer
// must store the same room in both. Removing the text, the room or the owner removes the row.
constexpr std::string_view room_text_file_script = R"sql(
-- ----------------------------------------------------------------------------
-- Room Text File
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS room_text_file;
CREATE TABLE IF NOT EXISTS room_text_file (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	room_id INTEGER NOT NULL,
	social_id INTEGER,
	text_id INTEGER NOT NULL,

	-- Fields
	animation BOOLEAN,
	created INTEGER NOT NULL,
	hash BLOB,
	height INTEGER,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	modified INTEGER,
	name TEXT NOT NULL collate nocase,
	nonce INTEGER,
	size INTEGER,
	width INTEGER,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(room_id) REFERENCES room(id) ON DELETE CASCADE,
	FOREIGN KEY(text_id) REFERENCES room_text(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_room_text_file_owner_id;
CREATE INDEX idx_room_text_file_owner_id ON room_text_file(owner_id);
DROP INDEX IF EXISTS idx_room_text_file_room_id;
CREATE INDEX idx_room_text_file_room_id ON room_text_file(room_id);
DROP INDEX IF EXISTS idx_room_text_file_text_id;
CREATE INDEX idx_room_text_file_text_id ON room_text_file(text_id);
DROP INDEX IF EXISTS idx_room_text_file_created;
CREATE INDEX idx_room_text_file_created ON room_text_file(created);
DROP INDEX IF EXISTS idx_room_text_file_hash;
CREATE INDEX idx_room_text_file_hash ON room_text_file(hash);
DROP INDEX IF EXISTS idx_room_text_file_owner_id_hash;
CREATE INDEX idx_room_text_file_owner_id_hash ON room_text_file(owner_id, hash);
DROP INDEX IF EXISTS idx_room_text_file_room_id_hash;
CREATE INDEX idx_room_text_file_room_id_hash ON room_text_file(room_id, hash);
DROP INDEX IF EXISTS idx_room_text_file_image_hash;
CREATE INDEX idx_room_text_file_image_hash ON room_text_file(image_hash);
DROP INDEX IF EXISTS idx_room_text_file_name;
CREATE INDEX idx_room_text_file_name ON room_text_file(name collate nocase);
DROP INDEX IF EXISTS idx_room_text_file_nonce;
CREATE INDEX idx_room_text_file_nonce ON room_text_file(nonce);
)sql";

// Carries the room beside the text where user_text_mention carries the owner, so the author of a
// room mention is found through the text. As there, a user may appear more than once in a text, at
// different positions.
constexpr std::string_view room_text_mention_script = R"sql(
-- ----------------------------------------------------------------------------
-- Room Text Mention
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS room_text_mention;
CREATE TABLE IF NOT EXISTS room_text_mention (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	room_id INTEGER NOT NULL,
	text_id INTEGER NOT NULL,
	user_id INTEGER NOT NULL,

	-- Fields
	position INTEGER NOT NULL,

	-- Constraints
	FOREIGN KEY(room_id) REFERENCES room(id) ON DELETE CASCADE,
	FOREIGN KEY(text_id) REFERENCES room_text(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_room_text_mention_room_id;
CREATE INDEX idx_room_text_mention_room_id ON room_text_mention(room_id);
DROP INDEX IF EXISTS idx_room_text_mention_text_id;
CREATE INDEX idx_room_text_mention_text_id ON room_text_mention(text_id);
DROP INDEX IF EXISTS idx_room_text_mention_user_id;
CREATE INDEX idx_room_text_mention_user_id ON room_text_mention(user_id);
)sql";

// Holds no owner and no name: the members are in quantum_user and the texts in quantum_text.
// Removing a row cascades to its members, texts, mentions and files. Without AUTOINCREMENT SQLite
// may hand out the id of a removed highest row again, so an id kept elsewhere after the removal
// could come to mean a newer row.
constexpr std::string_view quantum_script = R"sql(
-- ----------------------------------------------------------------------------
-- Quantum
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS quantum;
CREATE TABLE IF NOT EXISTS quantum (
	-- Primary Key
	id INTEGER PRIMARY KEY,

	-- Fields
	created INTEGER NOT NULL,
	modified INTEGER
);

-- Indexes
DROP INDEX IF EXISTS idx_quantum_modified;
CREATE INDEX idx_quantum_modified ON quantum(modified);
)sql";

// Follows the layout of room_text with quantum_id in place of the room: a nonce is unique per
// owner and quantum, a text cannot quote itself, and the removal of a quoted text only clears the
// reference. The quoted text is not required to belong to the same quantum.
constexpr std::string_view quantum_text_script = R"sql(
-- ----------------------------------------------------------------------------
-- Quantum Text
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS quantum_text;
CREATE TABLE IF NOT EXISTS quantum_text (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	quantum_id INTEGER NOT NULL,
	quoted_id INTEGER,

	-- Fields
	created INTEGER NOT NULL,
	modified INTEGER,
	nonce INTEGER,
	quote_removed BOOLEAN,
	signature BLOB,
	text TEXT,
	urgent BOOLEAN,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(quantum_id) REFERENCES quantum(id) ON DELETE CASCADE,
	FOREIGN KEY(quoted_id) REFERENCES quantum_text(id) ON DELETE SET NULL,
	UNIQUE(nonce, owner_id, quantum_id),
	CHECK(id != quoted_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_quantum_text_owner_id;
CREATE INDEX idx_quantum_text_owner_id ON quantum_text(owner_id);
DROP INDEX IF EXISTS idx_quantum_text_quantum_id;
CREATE INDEX idx_quantum_text_quantum_id ON quantum_text(quantum_id);
DROP INDEX IF EXISTS idx_quantum_text_quoted_id;
CREATE INDEX idx_quantum_text_quoted_id ON quantum_text(quoted_id);
DROP INDEX IF EXISTS idx_quantum_text_nonce;
CREATE INDEX idx_quantum_text_nonce ON quantum_text(nonce);
)sql";

// Depends on both the quantum and the text, so either removal clears the mentions. The quantum_id
// is stored separately from the text's and the schema does not compare the two.
constexpr std::string_view quantum_text_mention_script = R"sql(
-- ----------------------------------------------------------------------------
-- Quantum Text Mention
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS quantum_text_mention;
CREATE TABLE IF NOT EXISTS quantum_text_mention (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	quantum_id INTEGER NOT NULL,
	text_id INTEGER NOT NULL,
	user_id INTEGER NOT NULL,

	-- Fields
	position INTEGER NOT NULL,

	-- Constraints
	FOREIGN KEY(quantum_id) REFERENCES quantum(id) ON DELETE CASCADE,
	FOREIGN KEY(text_id) REFERENCES quantum_text(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_quantum_text_mention_quantum_id;
CREATE INDEX idx_quantum_text_mention_quantum_id ON quantum_text_mention(quantum_id);
DROP INDEX IF EXISTS idx_quantum_text_mention_text_id;
CREATE INDEX idx_quantum_text_mention_text_id ON quantum_text_mention(text_id);
DROP INDEX IF EXISTS idx_quantum_text_mention_user_id;
CREATE INDEX idx_quantum_text_mention_user_id ON quantum_text_mention(user_id);
)sql";

// Here hash is NOT NULL, unlike in the file tables of users and rooms, so a row without a digest
// is refused. The name column keeps the default binary collation and has no index, so comparing
// names distinguishes every byte.
constexpr std::string_view quantum_text_file_script = R"sql(
-- ----------------------------------------------------------------------------
-- Quantum Text File
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS quantum_text_file;
CREATE TABLE IF NOT EXISTS quantum_text_file (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	quantum_id INTEGER NOT NULL,
	text_id INTEGER NOT NULL,

	-- Fields
	animation BOOLEAN,
	created INTEGER NOT NULL,
	hash BLOB NOT NULL,
	height INTEGER,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	modified INTEGER,
	name TEXT NOT NULL, -- Encrypted
	nonce INTEGER,
	size INTEGER,
	width INTEGER,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(quantum_id) REFERENCES quantum(id) ON DELETE CASCADE,
	FOREIGN KEY(text_id) REFERENCES quantum_text(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_quantum_text_file_owner_id;
CREATE INDEX idx_quantum_text_file_owner_id ON quantum_text_file(owner_id);
DROP INDEX IF EXISTS idx_quantum_text_file_quantum_id;
CREATE INDEX idx_quantum_text_file_quantum_id ON quantum_text_file(quantum_id);
DROP INDEX IF EXISTS idx_quantum_text_file_text_id;
CREATE INDEX idx_quantum_text_file_text_id ON quantum_text_file(text_id);
DROP INDEX IF EXISTS idx_quantum_text_file_hash;
CREATE INDEX idx_quantum_text_file_hash ON quantum_text_file(hash);
DROP INDEX IF EXISTS idx_quantum_text_file_owner_id_hash;
CREATE INDEX idx_quantum_text_file_owner_id_hash ON quantum_text_file(owner_id, hash);
DROP INDEX IF EXISTS idx_quantum_text_file_image_hash;
CREATE INDEX idx_quantum_text_file_image_hash ON quantum_text_file(image_hash);
DROP INDEX IF EXISTS idx_quantum_text_file_nonce;
CREATE INDEX idx_quantum_text_file_nonce ON quantum_text_file(nonce);
)sql";

// One row per member of a quantum; the primary key refuses a second row for the same pair. The
// removal of a user takes the memberships away but leaves the quantum itself, even when it has no
// members left.
constexpr std::string_view quantum_user_script = R"sql(
-- ----------------------------------------------------------------------------
-- Quantum User
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS quantum_user;
CREATE TABLE IF NOT EXISTS quantum_user (
	-- Primary Key
	quantum_id INTEGER NOT NULL,
	user_id INTEGER NOT NULL,

	-- Fields
	created INTEGER NOT NULL,
	modified INTEGER,

	-- Constraints
	PRIMARY KEY(quantum_id, user_id),
	FOREIGN KEY(quantum_id) REFERENCES quantum(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_quantum_user_quantum_id;
CREATE INDEX idx_quantum_user_quantum_id ON quantum_user(quantum_id);
DROP INDEX IF EXISTS idx_quantum_user_user_id;
CREATE INDEX idx_quantum_user_user_id ON quantum_user(user_id);
DROP INDEX IF EXISTS idx_quantum_user_modified;
CREATE INDEX idx_quantum_user_modified ON quantum_user(modified);
)sql";

// UNIQUE(nonce, owner_id) is what makes a lookup by nonce and owner yield at most one text, as
// server_text_find_nonce expects. user_id is the optional second user, and its cascade means that
// removing that user also removes the text, although someone else owns it. A blob bound to the
// text column stays a blob, since TEXT affinity does not convert blobs. The ids rise with each
// insert, which paging by id relies on.
constexpr std::string_view server_text_script = R"sql(
-- ----------------------------------------------------------------------------
-- Server Text
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS server_text;
CREATE TABLE IF NOT EXISTS server_text (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	user_id INTEGER,

	-- Fields
	cipher_key BLOB,
	cipher_text BLOB,
	created INTEGER NOT NULL,
	modified INTEGER,
	nonce INTEGER,
	signature BLOB,
	text TEXT,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE,
	UNIQUE(nonce, owner_id)
);

-- Indexes
DROP INDEX IF EXISTS idx_server_text_owner_id;
CREATE INDEX idx_server_text_owner_id ON server_text(owner_id);
DROP INDEX IF EXISTS idx_server_text_user_id;
CREATE INDEX idx_server_text_user_id ON server_text(user_id);
DROP INDEX IF EXISTS idx_server_text_created;
CREATE INDEX idx_server_text_created ON server_text(created);
DROP INDEX IF EXISTS idx_server_text_nonce;
CREATE INDEX idx_server_text_nonce ON server_text(nonce);
)sql";

// The files go with their text through the cascade on text_id. user_id is optional, as in
// server_text, and hash is required. The nonce is indexed but not unique. The index on name uses
// nocase while the column itself is binary, so SQLite can use that index only for comparisons or
// sorting that ask for nocase.
constexpr std::string_view server_text_file_script = R"sql(
-- ----------------------------------------------------------------------------
-- Server Text File
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS server_text_file;
CREATE TABLE IF NOT EXISTS server_text_file (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	text_id INTEGER NOT NULL,
	user_id INTEGER,

	-- Fields
	animation BOOLEAN,
	cipher_key BLOB,
	created INTEGER NOT NULL,
	hash BLOB NOT NULL,
	height INTEGER,
	image_hash BLOB,
	image_height INTEGER,
	image_size INTEGER,
	image_width INTEGER,
	modified INTEGER,
	name TEXT NOT NULL, -- Encrypted
	nonce INTEGER,
	size INTEGER,
	width INTEGER,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(text_id) REFERENCES server_text(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_server_text_file_owner_id;
CREATE INDEX idx_server_text_file_owner_id ON server_text_file(owner_id);
DROP INDEX IF EXISTS idx_server_text_file_text_id;
CREATE INDEX idx_server_text_file_text_id ON server_text_file(text_id);
DROP INDEX IF EXISTS idx_server_text_file_user_id;
CREATE INDEX idx_server_text_file_user_id ON server_text_file(user_id);
DROP INDEX IF EXISTS idx_server_text_file_created;
CREATE INDEX idx_server_text_file_created ON server_text_file(created);
DROP INDEX IF EXISTS idx_server_text_file_hash;
CREATE INDEX idx_server_text_file_hash ON server_text_file(hash);
DROP INDEX IF EXISTS idx_server_text_file_owner_id_hash;
CREATE INDEX idx_server_text_file_owner_id_hash ON server_text_file(owner_id, hash);
DROP INDEX IF EXISTS idx_server_text_file_image_hash;
CREATE INDEX idx_server_text_file_image_hash ON server_text_file(image_hash);
DROP INDEX IF EXISTS idx_server_text_file_name;
CREATE INDEX idx_server_text_file_name ON server_text_file(name collate nocase);
DROP INDEX IF EXISTS idx_server_text_file_nonce;
CREATE INDEX idx_server_text_file_nonce ON server_text_file(nonce);
)sql";

// There is no UNIQUE constraint on the text and position, so inserting a list twice would double
// the rows; replacing a list means removing the old rows first. Each user_id must exist in user
// when foreign keys are enforced, so one unknown user makes its insert fail.
constexpr std::string_view server_text_mention_script = R"sql(
-- ----------------------------------------------------------------------------
-- Server Text Mention
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS server_text_mention;
CREATE TABLE IF NOT EXISTS server_text_mention (
	-- Primary Key
	id INTEGER PRIMARY KEY AUTOINCREMENT,

	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	text_id INTEGER NOT NULL,
	user_id INTEGER NOT NULL,

	-- Fields
	position INTEGER NOT NULL,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(text_id) REFERENCES server_text(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_server_text_mention_owner_id;
CREATE INDEX idx_server_text_mention_owner_id ON server_text_mention(owner_id);
DROP INDEX IF EXISTS idx_server_text_mention_text_id;
CREATE INDEX idx_server_text_mention_text_id ON server_text_mention(text_id);
DROP INDEX IF EXISTS idx_server_text_mention_user_id;
CREATE INDEX idx_server_text_mention_user_id ON server_text_mention(user_id);
)sql";

// One row per user and channel. last_read_id has no foreign key, so it may name a row that has
// since been removed; it is a position to compare with and not a reference to follow. A missing
// row and NULL columns are both possible, so readers need a default for each.
constexpr std::string_view user_channel_state_script = R"sql(
-- ----------------------------------------------------------------------------
-- User Channel State
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user_channel_state;
CREATE TABLE IF NOT EXISTS user_channel_state (
	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	channel_id INTEGER NOT NULL,

	-- Fields
	last_read_id INTEGER,
	muted BOOLEAN,

	-- Constraints
	PRIMARY KEY(owner_id, channel_id),
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(channel_id) REFERENCES channel(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_user_channel_state_owner_id;
CREATE INDEX idx_user_channel_state_owner_id ON user_channel_state(owner_id);
DROP INDEX IF EXISTS idx_user_channel_state_channel_id;
CREATE INDEX idx_user_channel_state_channel_id ON user_channel_state(channel_id);
DROP INDEX IF EXISTS idx_user_channel_state_muted;
CREATE INDEX idx_user_channel_state_muted ON user_channel_state(muted);
)sql";

// The same state as for channels, kept per user and room. Both parents cascade, so leaving these
// rows out when a room or a user is removed needs no statement of its own.
constexpr std::string_view user_room_state_script = R"sql(
-- ----------------------------------------------------------------------------
-- User Room State
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user_room_state;
CREATE TABLE IF NOT EXISTS user_room_state (
	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	room_id INTEGER NOT NULL,

	-- Fields
	last_read_id INTEGER,
	muted BOOLEAN,

	-- Constraints
	PRIMARY KEY(owner_id, room_id),
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(room_id) REFERENCES room(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_user_room_state_owner_id;
CREATE INDEX idx_user_room_state_owner_id ON user_room_state(owner_id);
DROP INDEX IF EXISTS idx_user_room_state_room_id;
CREATE INDEX idx_user_room_state_room_id ON user_room_state(room_id);
DROP INDEX IF EXISTS idx_user_room_state_muted;
CREATE INDEX idx_user_room_state_muted ON user_room_state(muted);
)sql";

// owner_id alone is the primary key, so there is at most one row per user. As an INTEGER PRIMARY
// KEY it is also SQLite's rowid, which means an insert must give the user's id: a missing one
// would be filled with a generated number.
constexpr std::string_view user_server_state_script = R"sql(
-- ----------------------------------------------------------------------------
-- User Server State
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user_server_state;
CREATE TABLE IF NOT EXISTS user_server_state (
	-- Foreign Keys
	owner_id INTEGER PRIMARY KEY NOT NULL,

	-- Fields
	muted BOOLEAN,

	-- Constraints
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_user_server_state_owner_id;
CREATE INDEX idx_user_server_state_owner_id ON user_server_state(owner_id);
DROP INDEX IF EXISTS idx_user_server_state_muted;
CREATE INDEX idx_user_server_state_muted ON user_server_state(muted);
)sql";

// Both columns refer to user, and their order has meaning: the row (3, 8) is the state user 3
// keeps about user 8, and (8, 3) is a separate row. Removing either user removes both.
constexpr std::string_view user_user_state_script = R"sql(
-- ----------------------------------------------------------------------------
-- User User State
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS user_user_state;
CREATE TABLE IF NOT EXISTS user_user_state (
	-- Foreign Keys
	owner_id INTEGER NOT NULL,
	user_id INTEGER NOT NULL,

	-- Fields
	last_read_id INTEGER,
	muted BOOLEAN,

	-- Constraints
	PRIMARY KEY(owner_id, user_id),
	FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE,
	FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);

-- Indexes
DROP INDEX IF EXISTS idx_user_user_state_owner_id;
CREATE INDEX idx_user_user_state_owner_id ON user_user_state(owner_id);
DROP INDEX IF EXISTS idx_user_user_state_user_id;
CREATE INDEX idx_user_user_state_user_id ON user_user_state(user_id);
DROP INDEX IF EXISTS idx_user_user_state_last_read_id;
CREATE INDEX idx_user_user_state_last_read_id ON user_user_state(last_read_id);
DROP INDEX IF EXISTS idx_user_user_state_muted;
CREATE INDEX idx_user_user_state_muted ON user_user_state(muted);
)sql";

// The weight scripts name a weighed record's text bytes by marks that are filled in when the
// schema is first used, from the lists in record_weight.h: "@tree(r.)" is the bytes of a
// channel's or room's texts in the row the prefix names ("new.", "old." or an alias),
// "@tree_columns" those columns' list; "@note" and "@note_file" the same for notes and their
// files.

// The channel overview lists every channel with its rooms, a channel's read one channel with
// its rooms: their weight is kept here as each change moves it, so that a change weighs the
// tree without reading it. Made for a database that lacks it with the weight of the tree it
// holds; from then on each insert, edit or removal of a channel or room (a removal by cascade
// included) moves the totals by its own record in the same transaction.
constexpr std::string_view channel_tree_weight_script = R"sql(
-- ----------------------------------------------------------------------------
-- Channel Tree Weight
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS channel_tree_weight;
CREATE TABLE IF NOT EXISTS channel_tree_weight (
	-- Primary Key: a channel, or 0 for every channel and every room
	channel_id INTEGER PRIMARY KEY,

	-- Fields: the records and the bytes of their texts
	channels INTEGER NOT NULL DEFAULT 0,
	channel_bytes INTEGER NOT NULL DEFAULT 0,
	rooms INTEGER NOT NULL DEFAULT 0,
	room_bytes INTEGER NOT NULL DEFAULT 0
);
)sql";
// The row with key 0 is written first and covers the whole tree; then each channel gets its own.
// With channels 5 and 6, two rooms in 5 and one room in no channel, row 0 holds 2 channels and 3
// rooms, row 5 holds 1 and 2, row 6 holds 1 and 0. The rooms of the channel rows may therefore add
// up to less than row 0. SUM over no rows gives NULL, which the NOT NULL columns would refuse,
// hence IFNULL. The statements expect an empty table.
constexpr std::string_view channel_tree_weight_rows = R"sql(
-- Rows
INSERT INTO channel_tree_weight(channel_id, channels, channel_bytes, rooms, room_bytes) SELECT 0, (SELECT COUNT(*) FROM channel AS c), (SELECT IFNULL(SUM(@tree(c.)), 0) FROM channel AS c), (SELECT COUNT(*) FROM room AS r), (SELECT IFNULL(SUM(@tree(r.)), 0) FROM room AS r);
INSERT INTO channel_tree_weight(channel_id, channels, channel_bytes, rooms, room_bytes) SELECT c.id, 1, @tree(c.), (SELECT COUNT(*) FROM room AS r WHERE r.channel_id = c.id), (SELECT IFNULL(SUM(@tree(r.)), 0) FROM room AS r WHERE r.channel_id = c.id) FROM channel AS c WHERE c.id <> 0;
)sql";

// A trigger whose stored text is not this one is made again at start-up, so that a file always
// holds this version's: whatever they call must exist in every SQLite that may write the file,
// the older one of the system's own tools included, or those tools could no longer change a
// weighed row. Each is one statement from CREATE to "END;" at a line's start, as start-up reads
// them apart. A channel 0 (only an outside write makes one: ids start at 1) shares its key with
// the whole tree, so it is counted there alone: its removal keeps the whole tree's row.
constexpr std::string_view channel_tree_weight_triggers = R"sql(
-- Triggers
DROP TRIGGER IF EXISTS trg_channel_tree_weight_channel_insert;
CREATE TRIGGER trg_channel_tree_weight_channel_insert AFTER INSERT ON channel BEGIN
	INSERT INTO channel_tree_weight(channel_id) SELECT new.id WHERE NOT EXISTS (SELECT 1 FROM channel_tree_weight WHERE channel_id = new.id);
	UPDATE channel_tree_weight SET channels = channels + 1, channel_bytes = channel_bytes + @tree(new.) WHERE channel_id IN (0, new.id);
END;
DROP TRIGGER IF EXISTS trg_channel_tree_weight_channel_update;
CREATE TRIGGER trg_channel_tree_weight_channel_update AFTER UPDATE OF @tree_columns ON channel BEGIN
	UPDATE channel_tree_weight SET channel_bytes = channel_bytes - @tree(old.) + @tree(new.) WHERE channel_id IN (0, new.id);
END;
DROP TRIGGER IF EXISTS trg_channel_tree_weight_channel_delete;
CREATE TRIGGER trg_channel_tree_weight_channel_delete AFTER DELETE ON channel BEGIN
	DELETE FROM channel_tree_weight WHERE channel_id = old.id AND old.id <> 0;
	UPDATE channel_tree_weight SET channels = channels - 1, channel_bytes = channel_bytes - @tree(old.) WHERE channel_id = 0;
END;
DROP TRIGGER IF EXISTS trg_channel_tree_weight_room_insert;
CREATE TRIGGER trg_channel_tree_weight_room_insert AFTER INSERT ON room BEGIN
	UPDATE channel_tree_weight SET rooms = rooms + 1, room_bytes = room_bytes + @tree(new.) WHERE channel_id IN (0, new.channel_id);
END;
DROP TRIGGER IF EXISTS trg_channel_tree_weight_room_update;
CREATE TRIGGER trg_channel_tree_weight_room_update AFTER UPDATE OF channel_id, @tree_columns ON room BEGIN
	UPDATE channel_tree_weight SET rooms = rooms - 1, room_bytes = room_bytes - @tree(old.) WHERE channel_id IN (0, old.channel_id);
	UPDATE channel_tree_weight SET rooms = rooms + 1, room_bytes = room_bytes + @tree(new.) WHERE channel_id IN (0, new.channel_id);
END;
DROP TRIGGER IF EXISTS trg_channel_tree_weight_room_delete;
CREATE TRIGGER trg_channel_tree_weight_room_delete AFTER DELETE ON room BEGIN
	UPDATE channel_tree_weight SET rooms = rooms - 1, room_bytes = room_bytes - @tree(old.) WHERE channel_id IN (0, old.channel_id);
END;
)sql";

// The notes overview lists all of an owner's notes with their files: their weight per owner,
// kept as the channel tree's is. The server never gives a note or a file to another owner, but
// an operator may: the totals follow, as a room's follow it to another channel.
constexpr std::string_view note_weight_script = R"sql(
-- ----------------------------------------------------------------------------
-- Note Weight
-- ----------------------------------------------------------------------------
DROP TABLE IF EXISTS note_weight;
CREATE TABLE IF NOT EXISTS note_weight (
	-- Primary Key: the owner of the notes
	owner_id INTEGER PRIMARY KEY,

	-- Fields: the notes and their files, and the bytes of their texts
	notes INTEGER NOT NULL DEFAULT 0,
	note_bytes INTEGER NOT NULL DEFAULT 0,
	files INTEGER NOT NULL DEFAULT 0,
	file_bytes INTEGER NOT NULL DEFAULT 0
);
)sql";
// Each note and each file first becomes one line with a 1 in its own count column and zeros in the
// other's, then the lines are summed per owner. An owner with notes of 10 and 5 bytes and one file
// of 3 bytes gets (2, 15, 1, 3). Joining the tables instead would repeat a note for each of its
// files. The typeof tests are needed because an INTEGER PRIMARY KEY refuses other types, and one
// such owner would fail the whole insert.
constexpr std::string_view note_weight_rows = R"sql(
-- Rows
INSERT INTO note_weight(owner_id, notes, note_bytes, files, file_bytes) SELECT owner_id, SUM(notes), SUM(note_bytes), SUM(files), SUM(file_bytes) FROM (SELECT n.owner_id, 1 AS notes, @note(n.) AS note_bytes, 0 AS files, 0 AS file_bytes FROM note AS n WHERE typeof(n.owner_id) = 'integer' UNION ALL SELECT nf.owner_id, 0, 0, 1, @note_file(nf.) FROM note_file AS nf WHERE typeof(nf.owner_id) = 'integer') GROUP BY owner_id;
)sql";

// An insert or update first makes sure that the new owner has a row, since the UPDATE after it
// would silently match nothing. NOT EXISTS does this without a conflict clause, which SQLite lets
// the firing statement's own policy override. An edit subtracts the old record from the old owner
// and adds the new one to the new owner, which also works when both are the same: a note going
// from 10 to 4 bytes leaves the count alone and lowers the bytes by 6. Deletes leave a row of
// zeros behind.
constexpr std::string_view note_weight_triggers = R"sql(
-- Triggers
DROP TRIGGER IF EXISTS trg_note_weight_note_insert;
CREATE TRIGGER trg_note_weight_note_insert AFTER INSERT ON note BEGIN
	INSERT INTO note_weight(owner_id) SELECT new.owner_id WHERE NOT EXISTS (SELECT 1 FROM note_weight WHERE owner_id = new.owner_id);
	UPDATE note_weight SET notes = notes + 1, note_bytes = note_bytes + @note(new.) WHERE owner_id = new.owner_id;
END;
DROP TRIGGER IF EXISTS trg_note_weight_note_update;
CREATE TRIGGER trg_note_weight_note_update AFTER UPDATE OF owner_id, @note_columns ON note BEGIN
	INSERT INTO note_weight(owner_id) SELECT new.owner_id WHERE NOT EXISTS (SELECT 1 FROM note_weight WHERE owner_id = new.owner_id);
	UPDATE note_weight SET notes = notes - 1, note_bytes = note_bytes - @note(old.) WHERE owner_id = old.owner_id;
	UPDATE note_weight SET notes = notes + 1, note_bytes = note_bytes + @note(new.) WHERE owner_id = new.owner_id;
END;
DROP TRIGGER IF EXISTS trg_note_weight_note_delete;
CREATE TRIGGER trg_note_weight_note_delete AFTER DELETE ON note BEGIN
	UPDATE note_weight SET notes = notes - 1, note_bytes = note_bytes - @note(old.) WHERE owner_id = old.owner_id;
END;
DROP TRIGGER IF EXISTS trg_note_weight_note_file_insert;
CREATE TRIGGER trg_note_weight_note_file_insert AFTER INSERT ON note_file BEGIN
	INSERT INTO note_weight(owner_id) SELECT new.owner_id WHERE NOT EXISTS (SELECT 1 FROM note_weight WHERE owner_id = new.owner_id);
	UPDATE note_weight SET files = files + 1, file_bytes = file_bytes + @note_file(new.) WHERE owner_id = new.owner_id;
END;
DROP TRIGGER IF EXISTS trg_note_weight_note_file_update;
CREATE TRIGGER trg_note_weight_note_file_update AFTER UPDATE OF owner_id, @note_file_columns ON note_file BEGIN
	INSERT INTO note_weight(owner_id) SELECT new.owner_id WHERE NOT EXISTS (SELECT 1 FROM note_weight WHERE owner_id = new.owner_id);
	UPDATE note_weight SET files = files - 1, file_bytes = file_bytes - @note_file(old.) WHERE owner_id = old.owner_id;
	UPDATE note_weight SET files = files + 1, file_bytes = file_bytes + @note_file(new.) WHERE owner_id = new.owner_id;
END;
DROP TRIGGER IF EXISTS trg_note_weight_note_file_delete;
CREATE TRIGGER trg_note_weight_note_file_delete AFTER DELETE ON note_file BEGIN
	UPDATE note_weight SET files = files - 1, file_bytes = file_bytes - @note_file(old.) WHERE owner_id = old.owner_id;
END;
)sql";

// What start-up counts again in a file that has the totals. A write the triggers cannot follow
// leaves a total that its rows contradict: a REPLACE (its implicit delete fires no trigger unless
// recursive triggers are on), triggers an operator turned off, totals removed by hand. Found by
// the counts of records, which the indexes give without reading a text (a drift of bytes alone
// is not seen), and by a total below 0; the channel tree is then counted again whole (its rows
// are few and short), the notes of each such owner alone. A row that no total can hold is left
// out of both, and named when they run (see the unplaced queries below): a channel 0 has no
// row of its own, a note or file whose owner is not an integer (an outside write with the
// triggers off, which would refuse it) none at all; else every start would find them drifted
// and fail on the key.
constexpr std::string_view channel_tree_weight_drifted = R"sql(
SELECT COUNT(*) FROM (SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM channel_tree_weight WHERE channel_id = 0 AND channels = (SELECT COUNT(*) FROM channel) AND rooms = (SELECT COUNT(*) FROM room)) OR EXISTS (SELECT 1 FROM channel_tree_weight WHERE MIN(channels, channel_bytes, rooms, room_bytes) < 0 OR (channels = 0 AND channel_bytes <> 0) OR (rooms = 0 AND room_bytes <> 0)) OR EXISTS (SELECT 1 FROM channel AS c LEFT JOIN channel_tree_weight AS w ON w.channel_id = c.id WHERE c.id <> 0 AND (w.channels IS NOT 1 OR w.rooms <> (SELECT COUNT(*) FROM room AS r WHERE r.channel_id = c.id))) OR (SELECT COUNT(*) FROM channel_tree_weight) <> (SELECT COUNT(*) FROM channel WHERE id <> 0) + 1);
)sql";

// The common part of the next two statements, a macro so that adjacent literals join at compile
// time. The first branch compares real counts with stored ones; IS NOT, unlike <>, also reports an
// owner with no stored row, whose columns are NULL after the LEFT JOIN. The second branch finds
// the reverse: totals that are not zero for an owner without notes or files. Rows of plain zeros
// pass, as the delete triggers leave them.
#define TAV_NOTE_WEIGHT_DRIFTED                                                                                       \
    "WITH counted(owner_id, notes, files) AS (SELECT owner_id, SUM(n), SUM(f) FROM (SELECT owner_id, 1 AS n, 0 AS f " \
    "FROM note WHERE typeof(owner_id) = 'integer' UNION ALL SELECT owner_id, 0, 1 FROM note_file WHERE "            \
    "typeof(owner_id) = 'integer') GROUP BY owner_id), drifted(owner_id) AS (SELECT "                               \
    "c.owner_id FROM counted AS c LEFT JOIN note_weight AS w ON w.owner_id = c.owner_id WHERE w.notes IS NOT "         \
    "c.notes OR w.files IS NOT c.files OR MIN(w.note_bytes, w.file_bytes) < 0 OR (c.notes = 0 AND w.note_bytes <> "    \
    "0) OR (c.files = 0 AND w.file_bytes <> 0) UNION SELECT w.owner_id FROM note_weight AS w WHERE (w.notes <> 0 OR "  \
    "w.note_bytes <> 0 OR w.files <> 0 OR w.file_bytes <> 0) AND NOT EXISTS (SELECT 1 FROM note WHERE owner_id = "    \
    "w.owner_id) AND NOT EXISTS (SELECT 1 FROM note_file WHERE owner_id = w.owner_id))"
// Gives the number of owners to be counted again, so 0 means that nothing was found. The matching
// query for the channel tree gives just 0 or 1, because there the whole table is made again; a
// caller can treat any nonzero answer of either the same way.
constexpr std::string_view note_weight_drifted = TAV_NOTE_WEIGHT_DRIFTED " SELECT COUNT(*) FROM drifted;";
// Rewrites the rows of the drifted owners and leaves the others alone. REPLACE acts on the
// owner_id key, so it covers both a wrong row and a missing one. An owner who has neither notes
// nor files any more gets a row of zeros, which the drift query accepts, so the same owner is not
// reported again at the next check.
constexpr std::string_view note_weight_recount =
    TAV_NOTE_WEIGHT_DRIFTED " INSERT OR REPLACE INTO note_weight(owner_id, notes, note_bytes, files, file_bytes) SELECT "
                            "d.owner_id, (SELECT COUNT(*) FROM note AS n WHERE n.owner_id = d.owner_id), (SELECT "
                            "IFNULL(SUM(@note(n.)), 0) FROM note AS n WHERE n.owner_id = d.owner_id), (SELECT COUNT(*) "
                            "FROM note_file AS nf WHERE nf.owner_id = d.owner_id), (SELECT IFNULL(SUM(@note_file(nf.)), "
                            "0) FROM note_file AS nf WHERE nf.owner_id = d.owner_id) FROM drifted AS d;";
#undef TAV_NOTE_WEIGHT_DRIFTED

// The rows that the totals leave out, each named as a line may show it: an owner by its first
// 32 characters or bytes, as an outside write may have put a whole text there.
constexpr std::string_view channel_tree_weight_unplaced =
    "SELECT 'channel ' || id || ' (its id is the whole tree''s: counted there alone)' FROM channel WHERE id = 0;";
// An SQL expression that ends the line naming a row. The length is measured in bytes of the value
// as a blob, and quote shows text in quotes and a blob in hexadecimal, so arbitrary content stays
// on display as a literal. An owner stored as the text abc in note 5 gives: note 5 (owner 'abc',
// not an id: left out).
#define TAV_UNPLACED_OWNER                                                                                            \
    "' (owner ' || CASE WHEN length(CAST(owner_id AS BLOB)) > 32 THEN quote(substr(owner_id, 1, 32)) || '...' ELSE " \
    "quote(owner_id) END || ', not an id: left out)'"
// Selects exactly the rows that the typeof filters of the totals skip, from both tables, one text
// column per row. If the filter in note_weight_rows changes, this condition has to change with it,
// or rows would be left out without being named.
constexpr std::string_view note_weight_unplaced =
    "SELECT 'note ' || id || " TAV_UNPLACED_OWNER " FROM note WHERE typeof(owner_id) <> 'integer' UNION ALL SELECT "
    "'note_file ' || id || " TAV_UNPLACED_OWNER " FROM note_file WHERE typeof(owner_id) <> 'integer';";
#undef TAV_UNPLACED_OWNER

// Creation order: a table may name one created later (channel names room), but the order is
// also what an existing database is completed in, so it is on disk in effect and fixed.
struct table_scripts
{
    // The key of all lookups. It must equal the name in the script's CREATE TABLE, because the
    // text that empties a table of totals is built from it.
    std::string_view table;
    // The DROP, CREATE TABLE and index statements, and for config and role their first rows. For a
    // table of totals the rows and triggers are separate, so that each can be run without making
    // the table again.
    std::string_view script;
    // Of a table of running totals: its rows as the records give them, its triggers, the
    // count of its totals that the records contradict, and what counts those again alone
    // (when empty, the table is emptied and its rows made again whole).
    std::string_view rows = {};
    // Empty for an ordinary table. The triggers sit on the weighed tables and write into this one,
    // so dropping this table does not drop them; each CREATE therefore has its own DROP TRIGGER
    // before it.
    std::string_view triggers = {};
    // A query with a single number as its answer, 0 when nothing needs counting. When this is
    // empty, the table gets no recount entry at all and the two members below are not read.
    std::string_view drifted = {};
    // Set for note_weight alone; the channel tree leaves it empty and takes the way of emptying
    // the table.
    std::string_view recount = {};
    // A query that gives one line of text for each row the totals leave out, so no rows means that
    // all were placed.
    std::string_view unplaced = {};
};
// The members are filled by position, so the empty braces in the channel tree's entry stand for
// recount and must stay, or the unplaced query would be taken for it. A new ordinary table needs a
// name and a script; its place in this list becomes its place in sql_schema_tables.
constexpr table_scripts ordered_scripts[] = {
    {"config", config_script},
    {"user", user_script},
    {"user_blacklist", user_blacklist_script},
    {"user_text", user_text_script},
    {"user_text_file", user_text_file_script},
    {"user_text_mention", user_text_mention_script},
    {"user_whitelist", user_whitelist_script},
    {"channel", channel_script},
    {"channel_user", channel_user_script},
    {"fcm_token", fcm_token_script},
    {"note", note_script},
    {"note_file", note_file_script},
    {"role", role_script},
    {"channel_role", channel_role_script},
    {"user_role", user_role_script},
    {"room", room_script},
    {"room_folder", room_folder_script},
    {"room_file", room_file_script},
    {"room_text", room_text_script},
    {"room_text_file", room_text_file_script},
    {"room_text_mention", room_text_mention_script},
    {"quantum", quantum_script},
    {"quantum_text", quantum_text_script},
    {"quantum_text_mention", quantum_text_mention_script},
    {"quantum_text_file", quantum_text_file_script},
    {"quantum_user", quantum_user_script},
    {"server_text", server_text_script},
    {"server_text_file", server_text_file_script},
    {"server_text_mention", server_text_mention_script},
    {"user_channel_state", user_channel_state_script},
    {"user_room_state", user_room_state_script},
    {"user_server_state", user_server_state_script},
    {"user_user_state", user_user_state_script},
    // After the tables whose rows they weigh.
    {"channel_tree_weight", channel_tree_weight_script, channel_tree_weight_rows, channel_tree_weight_triggers,
     channel_tree_weight_drifted, {}, channel_tree_weight_unplaced},
    {"note_weight", note_weight_script, note_weight_rows, note_weight_triggers, note_weight_drifted,
     note_weight_recount, note_weight_unplaced},
};

// Columns a table gained after databases with that table were made: a table the file already
// has gets each that it lacks, so the statements that name it run on the file. Each
// definition holds a default, which the rows already there take.
constexpr sql_added_column added_columns[] = {
    {"fcm_token", "device_id", "device_id INTEGER NOT NULL DEFAULT 0"},
};

// Puts a CR before each LF, after dropping a single leading LF: "\nA\nB" becomes "A", CR, LF, "B".
// The input must have bare line feeds, since a line that already ends in CR LF would come out with
// two CRs. It therefore runs once on a text, as the last step after the marks are filled.
std::string to_crlf(std::string_view script)
{
    // The literal opens with a line feed right after its delimiter.
    if (!script.empty() && script.front() == '\n')
        script.remove_prefix(1);

    std::string text;
    // Room for the added CRs, one for every 16 characters: 1600 characters reserve 1700, enough
    // when lines average 16 or more. This is only an estimate to save reallocations; shorter lines
    // just make the string grow.
    text.reserve(script.size() + script.size() / 16);
    for (const char c : script) {
        // The CR goes in ahead of the LF that the common line below appends.
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

// Pairs a mark in the weight scripts with the columns whose bytes it stands for. Rows, triggers
// and recounts take the columns from the same entry, so all of them weigh a record in the same
// way; a list that differed between them would make the totals drift with each write.
struct weighed_record
{
    // Includes the leading '@', since it is compared with the text from that character on.
    std::string_view mark;
    // A view of an array from record_weight.h. Each column must exist in every table the mark is
    // used on; those of "@tree" have to exist in both channel and room.
    std::span<const std::string_view> columns;
};
// Longest first: a mark may begin another.
constexpr weighed_record weighed_records[] = {
    {"@note_file", note_file_text_columns},
    {"@note", note_text_columns},
    {"@tree", channel_tree_text_columns},
};

// Each mark of the weight scripts replaced by its SQL: "@<record>(<prefix>)" by the bytes of
// the record's texts in that row, "@<record>_columns" by the list of those columns. A mark it
// does not know is left as it stands, so that the script fails where it runs.
std::string fill_marks(std::string_view script)
{
    std::string text;
    // Each turn copies the plain text up to the next '@' and then deals with that one mark. The
    // position moves past the mark in the input, so the SQL put in its place is not searched for
    // marks again.
    for (std::size_t at = 0; at < script.size();) {
        const auto mark = script.find('@', at);
        // When no mark is left, the length is npos minus the position, which substr cuts to what
        // remains, so this line also copies the tail before the loop ends.
        text.append(script.substr(at, mark - at));
        if (mark == std::string_view::npos)
            break;
        const auto rest = script.substr(mark);
        // Takes the first entry that fits, which is why the order of the list matters:
        // "@note_file(old.)" also begins with "@note", and with that entry first the text
        // "_file(old.)" would match neither form and the mark would be left unfilled.
        const auto record = std::find_if(std::begin(weighed_records), std::end(weighed_records),
                                         [&](const weighed_record& r) { return rest.starts_with(r.mark); });
        // What follows the mark's name, either "_columns" or "(prefix)". For an unknown mark it is
        // only a valid place for the search below; the tests that follow check the record before
        // using it.
        const auto after = record == std::end(weighed_records) ? rest.substr(1) : rest.substr(record->mark.size());
        // The first closing parenthesis ends the prefix, so a prefix cannot contain one. It may
        // belong to later text when the mark has the "_columns" form, where it is not used.
        const auto close = after.find(')');
        if (record != std::end(weighed_records) && after.starts_with("_columns")) {
            // Empty for the first column and a comma with a space from then on, so the list has no
            // comma at either end and fits after "UPDATE OF channel_id, " in a trigger.
            std::string_view separator;
            for (const auto column : record->columns) {
                text.append(separator).append(column);
                separator = ", ";
            }
            // Past the name and the suffix: 5 + 8 = 13 characters for "@tree_columns".
            at = mark + record->mark.size() + std::string_view{"_columns"}.size();
        } else if (record != std::end(weighed_records) && after.starts_with("(") && close != std::string_view::npos) {
            // The prefix without its parentheses: in "(new.)" the closing one is at 5, so 4
            // characters from 1 give "new.". The prefix keeps its dot, as the call expects it to
            // stand directly before a column name.
            text += text_bytes_sql(after.substr(1, close - 1), record->columns);
            // The closing position counts from the opening parenthesis, so one more steps over it:
            // for "@tree(new.)" that is 5 + 5 + 1 = 11, the length of the mark.
            at = mark + record->mark.size() + close + 1;
        } else {
            // Copies just the '@' and goes on right after it, so the rest of an unknown mark
            // passes through as plain text and the loop still advances.
            text += '@';
            at = mark + 1;
        }
    }
    return text;
}

// What the lookups read, built once and constant afterwards. The map keys are views of the names
// in ordered_scripts, which are literals and so outlast the maps. The values are strings of their
// own, because filling marks and changing line ends makes new text.
struct sql_schema_data
{
    // Kept beside the maps because an unordered_map has no order, while tables have to be made in
    // the order of the list.
    std::vector<std::string_view> tables;
    // The full creation text of each table: for a table of totals the table itself, its rows and
    // its triggers, in that order.
    std::unordered_map<std::string_view, std::string> scripts;
    // The trigger part alone, with an entry only for tables that have one. trigger_lists points
    // into these strings, so they must not be changed or erased after it is filled. An
    // unordered_map keeps its elements in place when it grows or is moved, so further inserts and
    // the return of the finished object leave those views valid.
    std::unordered_map<std::string_view, std::string> triggers;
    // Each a view into the table's entry of triggers.
    std::unordered_map<std::string_view, std::vector<sql_trigger>> trigger_lists;
    // Three texts by position: the drift query, the statements that count again, and the query
    // that names unplaced rows. sql_schema_recount passes them on in this same order.
    std::unordered_map<std::string_view, std::array<std::string, 3>> recounts;
};

// The triggers of a script, each as SQLite keeps it: from CREATE to END.
std::vector<sql_trigger> split_triggers(std::string_view script)
{
    // The trailing space makes the name begin right after the match. The DROP TRIGGER lines
    // between the triggers do not contain this text and are skipped by the search.
    constexpr std::string_view create = "CREATE TRIGGER ";
    // Needs a line break in front, so an END inside a statement, such as that of a CASE, does not
    // close the trigger. It also means the script must have gone through to_crlf: with bare line
    // feeds nothing would match and the list would be empty.
    constexpr std::string_view end = "\r\nEND;";
    std::vector<sql_trigger> list;
    // Searches on from the end of the last trigger, so each is found once and in script order.
    for (auto at = script.find(create); at != std::string_view::npos; at = script.find(create, at)) {
        // The name runs to the next space, so a trigger has to be written with its name and AFTER
        // on the same line.
        const auto name_end = script.find(' ', at + create.size());
        const auto close = script.find(end, at);
        // A trigger without a name end or a closing END ends the search; the ones already found
        // are returned.
        if (name_end == std::string_view::npos || close == std::string_view::npos)
            break;
        // The text stops before the semicolon, which SQLite does not store. The closing mark has 6
        // characters, so a trigger that starts at 0 with its mark at 100 is 105 characters long
        // and ends with END. Both members are views into the argument, so the caller must pass a
        // string that outlives the list.
        list.push_back({script.substr(at + create.size(), name_end - at - create.size()),
                        script.substr(at, close + end.size() - 1 - at)});
        // Steps over the semicolon as well, though the text just taken left it out.
        at = close + end.size();
    }
    return list;
}

// Returns the one schema object, and the lookups below go through it. Building on first use means
// that a program that asks for no script does no work for it.
const sql_schema_data& build_sql_schema()
{
    // A static local is initialized once even when several threads arrive together; the others
    // wait for the first. Should building throw, for lack of memory for example, the next call
    // tries again.
    static const sql_schema_data schema = [] {
        sql_schema_data data;
        data.tables.reserve(std::size(ordered_scripts));
        for (const auto& t : ordered_scripts) {
            data.tables.push_back(t.table);
            // The three parts are joined before the conversion. Each literal begins and ends with
            // a line feed, so the parts cannot run into each other, and to_crlf drops only the
            // very first line feed. For an ordinary table the last two parts are empty and there
            // are no marks to fill.
            data.scripts.emplace(t.table,
                                 to_crlf(fill_marks(std::string{t.script}.append(t.rows).append(t.triggers))));
            if (!t.triggers.empty()) {
                // Takes a reference to the string stored in the map and not to the temporary,
                // because the list made next keeps views into it. The text is already in CR LF
                // form here, as split_triggers needs it.
                const auto& triggers = data.triggers.emplace(t.table, to_crlf(fill_marks(t.triggers))).first->second;
                data.trigger_lists.emplace(t.table, split_triggers(triggers));
            }
            // Skips ordinary tables, so sql_schema_recount finds no entry for them and answers
            // with empty texts.
            if (t.drifted.empty())
                continue;
            // Without a recount of its own, the table is emptied and filled by the same statements
            // that filled it at creation. The DELETE has to come first, since the existing keys, 0
            // among them, would make the inserts fail. The two belong in one transaction: between
            // them the totals are gone.
            const std::string recount = t.recount.empty()
                                            ? "DELETE FROM " + std::string{t.table} + ";" + std::string{t.rows}
                                            : std::string{t.recount};
            // Marks are filled in the first two texts, as their SQL may weigh records. The third
            // is copied as written: it holds no marks and no line breaks.
            data.recounts.emplace(t.table, std::array{to_crlf(fill_marks(t.drifted)), to_crlf(fill_marks(recount)),
                                                      std::string{t.unplaced}});
        }
        // The object leaves the lambda without copying the strings, being moved at most, so the
        // views in trigger_lists still point to the right text.
        return data;
    }();
    return schema;
}

} // namespace

// The names in creation order, with the tables of totals last. The reference stays valid until the
// program ends, so a caller may keep it.
const std::vector<std::string_view>& sql_schema_tables()
{
    return build_sql_schema().tables;
}

// The whole script for making one table, or an empty view for an unknown name; a caller that runs
// the result unchecked would then do nothing. Run on a table that exists, it drops that table and
// its rows before making it again.
std::string_view sql_schema_script(std::string_view table)
{
    const auto& scripts = build_sql_schema().scripts;
    const auto it = scripts.find(table);
    // Both branches are spelled as string_view so that the found string is viewed in place;
    // without this the result would be a temporary string and the returned view would dangle.
    return it == scripts.end() ? std::string_view{} : std::string_view{it->second};
}

// Drops and creates the triggers of a table of totals without touching its rows, so it can be run
// on a file in use. The totals are not counted again by it: writes made while triggers were
// missing stay uncounted until a recount. Empty for a table without triggers and for an unknown
// name.
std::string_view sql_schema_triggers(std::string_view table)
{
    const auto& triggers = build_sql_schema().triggers;
    const auto it = triggers.find(table);
    return it == triggers.end() ? std::string_view{} : std::string_view{it->second};
}

// Gives the three recount texts as views, or a default value with nothing in it when the table
// keeps no totals. The intended order is to run the first and, when it answers more than 0, the
// second; the third only reads and changes nothing.
sql_recount sql_schema_recount(std::string_view table)
{
    const auto& recounts = build_sql_schema().recounts;
    const auto it = recounts.find(table);
    return it == recounts.end() ? sql_recount{} : sql_recount{it->second[0], it->second[1], it->second[2]};
}

// The same triggers as sql_schema_triggers, but one by one and without the DROP lines, so that
// each can be compared with the text stored in a file under its name. The order is that of the
// script. An empty span means the table has none or is not known.
std::span<const sql_trigger> sql_schema_trigger_list(std::string_view table)
{
    const auto& lists = build_sql_schema().trigger_lists;
    const auto it = lists.find(table);
    return it == lists.end() ? std::span<const sql_trigger>{} : std::span<const sql_trigger>{it->second};
}

// Covers all tables at once and does not need the schema to be built, since the array is a
// constant. Whether a file lacks a column is for the caller to find out: SQLite refuses to add one
// that is already there.
std::span<const sql_added_column> sql_schema_added_columns()
{
    return added_columns;
}

} // namespace tav
