// SPDX-License-Identifier: MIT
#include "ArgumentCases.h"

// Builds the shared table of launch arguments and hands out a reference that stays valid for the
// whole run. Each row's name becomes a GoogleTest name and part of a folder name, so it must be
// unique and made of letters and digits. The first row must stay an ordinary command line of at
// least six entries: other tests take it by position and overwrite entries 4 and 5.
const std::vector<ArgumentCase> &argumentCases()
{
    // Built on the first call, so no caller depends on the order in which files initialize their
    // statics.
    static const std::vector<ArgumentCase> cases{
        {"plain", {"Orvane", "2.4.1", "Linux", "en", "dumps", "crash-1", "It froze", "1"}},
        {"spacesAndTabs",
         {"Orvane Studio", " 2.4.1 ", "Windows\t11", "en", "Jane Doe dumps", "crash 1",
          "two  spaces\tand a tab", "1"}},
        {"quotes",
         {"\"Orvane\"", "2.4\"1", "say \"hi\" twice", "\"", "dumps", "crash-1", "\"\"", "1"}},
        {"backslashesInside",
         {"a\\b", "\\\\server\\share", "C:\\Program Files\\Orvane", "\\", "dumps", "crash-1",
          "back\\\\\"slash \\\\\\\"", "1"}},
        {"trailingBackslashes",
         {"Orvane\\", "2.4.1\\\\", "with space\\", "two spaces\\\\", "dumps\\", "crash-1", "\\\\\\",
          "1"}},
        {"emptyArguments", {"", "", "", "", "dumps", "crash-1", "", ""}},
        {"sixArguments", {"Orvane", "2.4.1", "", "en", "dumps", "crash-1"}},
        {"nonAscii",
         {"Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m", "2.4.1", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
          "fr", "\xc3\x89t\xc3\xa9", "cr\xc3\xa2sh", "\xf0\x9f\x98\x80 emoji", "1"}},
        {"lineBreaks",
         {"Orvane", "2.4.1", "Linux", "en", "dumps", "crash-1", "line one\nline two", "1"}},
    };
    return cases;
}
