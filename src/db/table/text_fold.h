// The one reader of the text statements of rooms, direct chats, quantum conversations and the
// server. Each of those statements is a UNION whose branches return, in one row shape, a
// text, its quoted text, an attached file of either, or a mention in either; a branch fills
// its own columns and writes 0 in the others, and every branch repeats the id of the text
// the row belongs to. A text_columns value maps one statement's columns and states its
// rules; the fold turns the rows back into text records with their quotes, files and
// mentions. Column indexes are those of the statement's SELECT list and change with it.
// Nothing here throws but what a failing step throws (sql_exception).
#pragma once

#include "db/table/file_row.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class sql_query;
class sql_statement;
class text_data;

using text_list = std::vector<std::shared_ptr<text_data>>;

enum class text_row_kind : std::uint8_t { text, quote, file, mention };

// The columns of one text (or quoted text) in a row; no_column where the statement has none.
// A missing owner_id or social_id takes the reader's value (text_fold_context).
struct text_field_columns
{
    int id = no_column;
    int owner_id = no_column;
    int quoted_id = no_column;
    int social_id = no_column;
    int anonymous = no_column;
    int created = no_column;
    int modified = no_column;
    int quote_removed = no_column;
    int sent = no_column;
    int cipher_key = no_column;
    int cipher_text = no_column;
    int signature = no_column;
    int text = no_column;
    int urgent = no_column;
};

struct mention_field_columns
{
    int text_id = no_column;
    int user_id = no_column;
    int position = no_column;
    int name = no_column;
};

struct text_row_test
{
    text_row_kind kind;
    // A non-zero value here makes the row of this kind.
    int column;
};

struct text_columns
{
    // Asked in order; the first whose column is not 0 decides the row's kind. A row for
    // which none does is a LEFT JOIN that found nothing and is skipped.
    std::array<text_row_test, 4> kinds;
    int kind_count = 0;
    // Filled by every branch: the text the row belongs to, and that text's quoted id
    // (no_column where the statement has no quotes).
    int row_id = 0;
    int row_quoted_id = no_column;
    text_field_columns text;
    text_field_columns quote;
    file_columns file;
    mention_field_columns mention;
    // compare_user, sent_column or always.
    owner_rule text_owner = owner_rule::compare_user;
    // compare_user, always or single_read.
    owner_rule file_owner = owner_rule::compare_user;
};

struct text_fold_context
{
    // The user on whose behalf the read runs: decides compare_user owner flags.
    std::uint64_t user_id = 0;
    // owner_id of texts and files where the statement has no owner column.
    std::uint64_t owner_id = 0;
    // social_id of texts and files where the statement has no social column.
    std::uint64_t social_id = 0;
    // The text that carries `last` (the newest or oldest one there is); 0 for none.
    std::uint64_t boundary = 0;
};

// The text of a UNION statement: each branch head (a SELECT without its WHERE) followed by
// the same condition, then the ordering (empty for none).
std::string text_union_sql(std::span<const std::string_view> branches, std::string_view condition,
                           std::string_view order);

// On a query positioned on its first row: folds that row and every following one into one
// text. A file or mention goes to the text or to its quoted text (made on demand with the
// quoted id) by the text it belongs to, and is dropped when it belongs to neither. Of two
// mentions at one position the first read stays. An anonymous text hides its author's id
// on the text and on its files, and its signature; its owner flag still tells the author.
std::shared_ptr<text_data> fold_text(sql_query* query, const text_columns& columns, const text_fold_context& context);

// The same into a list: one text per run of rows with the same text id, in row order. The
// statement's ORDER BY must keep a text's rows together.
text_list fold_texts(sql_query* query, const text_columns& columns, const text_fold_context& context);

// Runs a bound page statement and folds it. When `boundary` is given it is asked once the
// first row has come, and its answer marks the `last` text (0 then gives an empty list, as
// a page of a conversation without texts); without it no text is marked. No row gives an
// empty list.
text_list fold_text_page(sql_statement* statement, const text_columns& columns, text_fold_context context,
                         const std::function<std::uint64_t()>& boundary);

// How a reader joins the texts on both sides of an anchor when the anchor is no text.
enum class missing_anchor_rule : std::uint8_t {
    mark_final,  // with nothing newer, the final older text is marked `last`
    leave_flags, // the pages' own `last` flags stand
};

// The texts on both sides of an anchor, ascending: the older page (given newest first)
// reversed, the anchor, the newer page. The anchor is marked `last` when nothing lies on
// one of its sides.
text_list join_both_sides(text_list older, std::shared_ptr<text_data> anchor, text_list newer,
                          missing_anchor_rule rule);

} // namespace tav
