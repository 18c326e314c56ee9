#include "db/sql_exception.h"

#include <cctype>

namespace tav {

namespace {

// What a table name is made of here: SQL text is never a client's, so a name outside this
// set only ends the name.
bool name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

bool same_word(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != keyword[i])
            return false;
    return true;
}

// The statement's words and names outside parentheses, quotes and comments, one at a time.
class word_reader
{
public:
    explicit word_reader(std::string_view sql) : sql_(sql) {}

    // The next word or quoted name at the top level, unquoted; false at the end.
    bool next(std::string& word)
    {
        while (at_ < sql_.size()) {
            const char c = sql_[at_];
            if (c == '-' && at_ + 1 < sql_.size() && sql_[at_ + 1] == '-') {
                skip_to("\n", 2);
            } else if (c == '/' && at_ + 1 < sql_.size() && sql_[at_ + 1] == '*') {
                skip_to("*/", 2);
            } else if (c == '(') {
                ++depth_;
                ++at_;
            } else if (c == ')') {
                if (depth_ > 0)
                    --depth_;
                ++at_;
            } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
                const char close = c == '[' ? ']' : c;
                const std::size_t end = sql_.find(close, at_ + 1);
                const std::size_t stop = end == std::string_view::npos ? sql_.size() : end;
                const std::string_view quoted = sql_.substr(at_ + 1, stop - at_ - 1);
                at_ = stop == sql_.size() ? stop : stop + 1;
                if (depth_ == 0 && c != '\'') {
                    word.assign(quoted);
                    qualify(word);
                    return true;
                }
            } else if (name_char(c)) {
                const std::size_t start = at_;
                while (at_ < sql_.size() && name_char(sql_[at_]))
                    ++at_;
                if (depth_ == 0) {
                    word.assign(sql_.substr(start, at_ - start));
                    qualify(word);
                    return true;
                }
            } else {
                ++at_;
            }
        }
        return false;
    }

private:
    void skip_to(std::string_view end, std::size_t opener)
    {
        const std::size_t found = sql_.find(end, at_ + opener);
        at_ = found == std::string_view::npos ? sql_.size() : found + end.size();
    }

    // A schema-qualified name ("main.room") reads as its table.
    void qualify(std::string& word)
    {
        while (at_ + 1 < sql_.size() && sql_[at_] == '.') {
            ++at_;
            std::string part;
            if (!next(part))
                return;
            word = part;
        }
    }

    std::string_view sql_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

} // namespace

bool sql_busy(const std::exception& failure)
{
    const auto* database = dynamic_cast<const sql_exception*>(&failure);
    return database && database->busy();
}

std::string sql_written_table(std::string_view sql)
{
    word_reader words(sql);
    std::string word;
    // After the verb, the word that comes before the table (none after UPDATE).
    std::string_view before_table;
    bool writes = false;
    while (!writes && words.next(word)) {
        if (same_word(word, "INSERT") || same_word(word, "REPLACE"))
            before_table = "INTO";
        else if (same_word(word, "DELETE"))
            before_table = "FROM";
        else if (!same_word(word, "UPDATE"))
            continue;
        writes = true;
    }
    while (writes && words.next(word)) {
        if (!before_table.empty()) {
            if (same_word(word, before_table))
                before_table = {};
            continue;
        }
        // UPDATE OR ROLLBACK (and the rest), UPDATE IGNORE, UPDATE LOW_PRIORITY.
        if (same_word(word, "OR") || same_word(word, "ROLLBACK") || same_word(word, "ABORT") ||
            same_word(word, "REPLACE") || same_word(word, "FAIL") || same_word(word, "IGNORE") ||
            same_word(word, "LOW_PRIORITY"))
            continue;
        return word;
    }
    return {};
}

void sql_exception::name_broken_key(std::string_view kind, std::string_view key, std::string_view table)
{
    std::string text(kind);
    if (!key.empty())
        text.append(" ").append(key);
    if (!table.empty())
        text.append(" on ").append(table);
    if (text.size() > max_broken_key_bytes)
        text.resize(max_broken_key_bytes);
    broken_key_ = std::move(text);
}

} // namespace tav
