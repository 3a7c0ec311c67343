// SPDX-License-Identifier: MIT
#include "CommandLine.h"

namespace launcher {

namespace {

// CommandLineToArgvW ends an argument at a space or tab outside quotes. Inside an argument,
// backslashes are literal unless a quote follows them: then each pair gives one backslash and
// an odd one makes the quote literal. So a run of backslashes is doubled before a quote
// (plus one to escape it) and before the closing quote, and kept as it is elsewhere.
void appendArgument(std::wstring &line, const std::wstring &argument)
{
    line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        line += c;
        backslashes = 0;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

} // namespace

std::wstring commandLine(const std::wstring &program, const std::vector<std::wstring> &arguments)
{
    // The program name is split by a rule of its own: from a quote to the next quote, with no
    // escapes.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring &argument : arguments)
        appendArgument(line, argument);
    return line;
}

} // namespace launcher
