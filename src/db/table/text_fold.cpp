/*
 * Gathers the rows of a joined text query into text records. Each row carries one piece, a text,
 * its quote, a file or a mention, and a marker column tells which; neighbouring rows with the same
 * row id build up one record. Folding starts at the row the query already stands on and runs to
 * the last one, then a second pass hides the authors of files on anonymous texts. The other
 * functions build the UNION statement, run a page with its boundary, and join the pages on both
 * sides of an anchor text.
 */
#include "db/table/text_fold.h"

#include "db/table/table_statement.h"
#include "message/atomic_bits.h"
#include "message/file_data.h"
#include "message/text_data.h"

#include <string>

namespace tav {
namespace {

// Holds the state of one pass and serves for a single `run`, which uses up the query. It keeps
// references to the columns and the context, so both must outlive it.
class text_folder
{
public:
    text_folder(sql_query* query, const text_columns& columns, const text_fold_context& context, bool single)
        : query_(query), columns_(columns), context_(context), single_(single)
    {
    }

    // Folds the current row and every following one.
    text_list run()
    {
        text_list texts;
        if (!single_)
            texts.reserve(16);
        // The caller's step has already fetched the first row; stepping before the first fold
        // would lose it.
        do
            fold_row(texts);
        while (query_->next());
        for (const auto& text : texts)
            hide_anonymous_authors(*text);
        return texts;
    }

private:
    void fold_row(text_list& texts)
    {
        // Checked before `target`, so a row without a kind starts no text.
        const auto kind = row_kind();
        if (!kind)
            return;
        auto& text = target(texts);
        switch (*kind) {
        case text_row_kind::text:
            fill_text(text, columns_.text);
            break;
        case text_row_kind::quote:
            // A file or mention of the quote may have come first and made the record already; it
            // is kept, with what it holds.
            if (!text.quoted)
                text.quoted = std::make_shared<text_data>();
            fill_text(*text.quoted, columns_.quote);
            break;
        case text_row_kind::file:
            if (auto* owner = attachment_owner(text, column_uint64(query_, file_text_column())))
                owner->files.push_back(read_file());
            break;
        case text_row_kind::mention:
            // The name is copied into a string because the column's bytes last only until the next
            // step.
            if (auto* owner = attachment_owner(text, column_uint64(query_, columns_.mention.text_id)))
                owner->mentions.emplace(column_uint32(query_, columns_.mention.position),
                                        std::pair{column_uint64(query_, columns_.mention.user_id),
                                                  std::string{column_bytes(query_, columns_.mention.name)}});
            break;
        }
    }

    // The first non-zero marker in the order of `kinds` wins; null when the row has none.
    const text_row_kind* row_kind() const
    {
        for (int i = 0; i < columns_.kind_count; ++i)
            if (query_->get_uint64(columns_.kinds[i].column) != 0)
                return &columns_.kinds[i].kind;
        return nullptr;
    }

    // The text the row belongs to: the list's last one when it has the row's id, else a new
    // one with that id. A single read has one text whatever the rows say.
    text_data& target(text_list& texts)
    {
        // Only the last text is compared, so the statement must keep a text's rows together: row
        // ids 7, 7, 9, 7 give three records, the third a second 7.
        const auto id = query_->get_uint64(columns_.row_id);
        if (texts.empty() || (!single_ && texts.back()->id != id))
            texts.push_back(std::make_shared<text_data>(single_ ? 0 : id));
        return *texts.back();
    }

    int file_text_column() const
    {
        // Without a text id column of its own, a file goes to the row's text.
        return columns_.file.text_id == no_column ? columns_.row_id : columns_.file.text_id;
    }

    // The text an attachment belongs to: the row's text, or its quoted text (made with the
    // quoted id when no quote row came before), or none.
    text_data* attachment_owner(text_data& text, std::uint64_t text_id)
    {
        // With row id 12 and quoted id 5, an attachment for 12 goes to the text, one for 5 to its
        // quote, and one for 9 or 0 is dropped.
        if (text_id == 0)
            return nullptr;
        if (text_id == query_->get_uint64(columns_.row_id))
            return &text;
        // Without a column for it, the quoted id is known only once the text row has been folded,
        // so that row must then come before the quote's attachments.
        const auto quoted_id = columns_.row_quoted_id == no_column ? text.quoted_id
                                                                   : query_->get_uint64(columns_.row_quoted_id);
        if (quoted_id == 0 || text_id != quoted_id)
            return nullptr;
        if (!text.quoted)
            text.quoted = std::make_shared<text_data>(quoted_id);
        return text.quoted.get();
    }

    // Serves the text and its quote, each with its own column set. Files and mentions are not
    // touched, so those gathered before this row stay.
    void fill_text(text_data& text, const text_field_columns& c)
    {
        // In a list this must equal the row id, since `target` compares the next row with it.
        text.id = column_uint64(query_, c.id);
        text.owner_id = c.owner_id == no_column ? context_.owner_id : column_uint64(query_, c.owner_id);
        text.quoted_id = column_uint64(query_, c.quoted_id);
        text.social_id = c.social_id == no_column ? context_.social_id : column_uint64(query_, c.social_id);
        const bool anonymous = column_bool(query_, c.anonymous);
        set_bits(text.bits, text_data::bit_anonymous, anonymous);
        text.created = column_uint64(query_, c.created);
        // A boundary of 0 means none is known, and no text is flagged here.
        set_bits(text.bits, text_data::bit_last, context_.boundary != 0 && text.id == context_.boundary);
        text.modified = column_uint64(query_, c.modified);
        // Must be worked out before an anonymous text's `owner_id` is cleared below, as the last
        // case compares that id with the reading user.
        const bool owner = columns_.text_owner == owner_rule::sent_column ? column_bool(query_, c.sent)
                           : columns_.text_owner == owner_rule::always ? true
                                                                       : text.owner_id == context_.user_id;
        set_bits(text.bits, text_data::bit_owner, owner);
        set_bits(text.bits, text_data::bit_quoted_removed, column_bool(query_, c.quote_removed));
        text.cipher_key = column_bytes(query_, c.cipher_key);
        text.cipher_text = column_bytes(query_, c.cipher_text);
        // The author of an anonymous text still sees it as its own (the flag above), but no
        // reader learns who wrote it.
        if (anonymous) {
            text.owner_id = 0;
            text.signature.clear();
        } else {
            text.signature = column_bytes(query_, c.signature);
        }
        text.text = column_bytes(query_, c.text);
        set_bits(text.bits, text_data::bit_urgent, column_bool(query_, c.urgent));
    }

    std::shared_ptr<file_data> read_file()
    {
        // `single_read` is settled here: files count as the reader's own in a single read and as
        // nobody's in a list. Other rules pass through as they are.
        auto owner = columns_.file_owner;
        if (owner == owner_rule::single_read)
            owner = single_ ? owner_rule::always : owner_rule::never;
        return file_from_row(query_, columns_.file,
                             {.owner = owner,
                              .user_id = context_.user_id,
                              .owner_id = context_.owner_id,
                              .social_id = context_.social_id});
    }

    // Files may arrive before the row that tells a text is anonymous, so their authors are
    // hidden once every row is read.
    static void hide_anonymous_authors(text_data& text)
    {
        // The text and its quote are judged by their own flags, so a named text keeps its file
        // authors when only the quote is anonymous.
        for (auto* t : {&text, text.quoted.get()}) {
            if (!t || !has_bits(t->bits, text_data::bit_anonymous))
                continue;
            for (const auto& file : t->files)
                file->owner_id = 0;
        }
    }

    sql_query* query_;
    const text_columns& columns_;
    const text_fold_context& context_;
    bool single_;
};

} // namespace

// Branches A and B with condition c and order o give "A WHERE c UNION B WHERE c o". The
// condition's placeholders occur once per branch, so its values must be bound as many times. UNION
// drops rows that are equal in every column, and the order applies to the whole result.
std::string text_union_sql(std::span<const std::string_view> branches, std::string_view condition,
                           std::string_view order)
{
    std::string sql;
    for (const auto branch : branches) {
        if (!sql.empty())
            sql += " UNION ";
        sql += branch;
        sql += " WHERE ";
        sql += condition;
    }
    if (!order.empty()) {
        sql += ' ';
        sql += order;
    }
    return sql;
}

// The query must stand on its first row. The result is never null: when no row has a kind, it is a
// new, empty record.
std::shared_ptr<text_data> fold_text(sql_query* query, const text_columns& columns, const text_fold_context& context)
{
    auto texts = text_folder(query, columns, context, true).run();
    return texts.empty() ? std::make_shared<text_data>() : texts.front();
}

text_list fold_texts(sql_query* query, const text_columns& columns, const text_fold_context& context)
{
    return text_folder(query, columns, context, false).run();
}

// Runs the statement itself, so it must come bound but not yet run. The context is taken by value
// because the boundary is written into it.
text_list fold_text_page(sql_statement* statement, const text_columns& columns, text_fold_context context,
                         const std::function<std::uint64_t()>& boundary)
{
    statement->run();
    if (!statement->next())
        return {};
    // Asked only once a row exists, so an empty page costs no second lookup; an answer of 0 drops
    // the page.
    if (boundary) {
        context.boundary = boundary();
        if (context.boundary == 0)
            return {};
    }
    return fold_texts(statement, columns, context);
}

// `older` comes nearest to the anchor first and is reversed: older 4, 3 with anchor 5 and newer 6,
// 7 gives 3, 4, 5, 6, 7.
text_list join_both_sides(text_list older, std::shared_ptr<text_data> anchor, text_list newer,
                          missing_anchor_rule rule)
{
    text_list texts;
    texts.reserve(33);
    texts.insert(texts.end(), older.rbegin(), older.rend());
    if (anchor) {
        // With nothing on one side, the anchor itself is an end of the list and is flagged as
        // last.
        if (texts.empty() || newer.empty())
            set_bits(anchor->bits, text_data::bit_last, true);
        texts.push_back(std::move(anchor));
    } else if (newer.empty() && !texts.empty() && rule == missing_anchor_rule::mark_final) {
        // With neither anchor nor newer texts, the text nearest the missing anchor takes the flag,
        // if the rule asks for it.
        set_bits(texts.back()->bits, text_data::bit_last, true);
    }
    texts.insert(texts.end(), newer.begin(), newer.end());
    return texts;
}

} // namespace tav
