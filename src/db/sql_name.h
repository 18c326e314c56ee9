// A name that the SQL text builder writes into a statement as it stands: a table, a column,
// a comma-joined column list, an ordering or a RETURNING list. It can only be made from a
// compile-time constant, whose characters are checked by the compiler, so no value that
// reached the server from outside can ever become SQL text; values are always bound.
#pragma once

#include <cstddef>
#include <string_view>

namespace tav {

class sql_name
{
public:
    // From a string literal (or a constant character array); keep a name in a variable as
    // `constexpr sql_name table = "user";`. A run-time array does not compile.
    template <std::size_t N>
    consteval sql_name(const char (&text)[N]) : text_(text, N - 1)
    {
        if (text[N - 1] != '\0')
            throw "an SQL name must be a terminated string literal";
        check();
    }

    constexpr std::string_view view() const noexcept { return text_; }
    constexpr operator std::string_view() const noexcept { return text_; }

private:
    // Letters, digits and '_' for names; ',', ' ' and '.' for lists and qualified names;
    // '*', '(' and ')' for COUNT(*). Quotes, ';', '-', '/' and '?' can never appear.
    static constexpr bool allowed(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ',' ||
               c == ' ' || c == '.' || c == '*' || c == '(' || c == ')';
    }
    consteval void check() const
    {
        if (text_.empty())
            throw "an SQL name must not be empty";
        for (char c : text_)
            if (!allowed(c))
                throw "an SQL name may hold only letters, digits and _ , . * ( ) or blanks";
    }

    std::string_view text_;
};

} // namespace tav
