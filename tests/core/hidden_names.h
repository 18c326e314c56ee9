// Names that read as "admin" wherever the characters between "ad" and "min" show as nothing:
// one row per kind of Unicode's default-ignorable code points that are no format characters,
// with the name as a log line or a console screen must show it (each byte of those characters
// as "\xNN") and the characters that must not reach either raw. Shared by the tests of the
// escape, of the lines that name a user and of the console's screens.
#pragma once

#include <string>
#include <vector>

namespace tav::test {

struct hidden_name
{
    const char* kind;
    std::string chosen;
    std::string shown;
    std::vector<std::string> raw;
};

inline const std::vector<hidden_name>& hidden_names()
{
    static const std::vector<hidden_name> rows = {
        {"a combining grapheme joiner", "ad\u034fmin", "ad\\xcd\\x8fmin", {"\u034f"}},
        {"variation selectors", "ad\ufe00\ufe0fmin", "ad\\xef\\xb8\\x80\\xef\\xb8\\x8fmin", {"\ufe00", "\ufe0f"}},
        {"variation selectors of the supplement", "ad\U000e0100\U000e01efmin",
         "ad\\xf3\\xa0\\x84\\x80\\xf3\\xa0\\x87\\xafmin", {"\U000e0100", "\U000e01ef"}},
        {"Mongolian free variation selectors", "ad\u180b\u180c\u180d\u180fmin",
         "ad\\xe1\\xa0\\x8b\\xe1\\xa0\\x8c\\xe1\\xa0\\x8d\\xe1\\xa0\\x8fmin", {"\u180b", "\u180c", "\u180d", "\u180f"}},
        {"Khmer inherent vowels", "ad\u17b4\u17b5min", "ad\\xe1\\x9e\\xb4\\xe1\\x9e\\xb5min", {"\u17b4", "\u17b5"}},
        {"Hangul choseong and jungseong fillers", "ad\u115f\u1160min", "ad\\xe1\\x85\\x9f\\xe1\\x85\\xa0min",
         {"\u115f", "\u1160"}},
        {"the Hangul filler and its halfwidth form", "ad\u3164\uffa0min", "ad\\xe3\\x85\\xa4\\xef\\xbe\\xa0min",
         {"\u3164", "\uffa0"}},
        // Unassigned, but kept for more of them: a viewer that knows a later Unicode hides them.
        {"code points kept for more of them", "ad\u2065\ufff0\ufff8\U000e0000\U000e0002\U000e01f0\U000e0fffmin",
         "ad\\xe2\\x81\\xa5\\xef\\xbf\\xb0\\xef\\xbf\\xb8\\xf3\\xa0\\x80\\x80\\xf3\\xa0\\x80\\x82\\xf3\\xa0\\x87\\xb0"
         "\\xf3\\xa0\\xbf\\xbfmin",
         {"\u2065", "\ufff0", "\ufff8", "\U000e0000", "\U000e0002", "\U000e01f0", "\U000e0fff"}},
    };
    return rows;
}

} // namespace tav::test
