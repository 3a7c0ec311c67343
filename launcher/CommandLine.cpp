// SPDX-License-Identifier: MIT
#include "CommandLine.h"

namespace launcher {

namespace {

// Appends to a line of fixed capacity, keeping room for the terminating zero; once anything
// did not fit it stays failed.
class LineWriter
{
public:
    LineWriter(wchar_t *line, size_t capacity) noexcept : line_(line), capacity_(capacity) {}

    void put(wchar_t c, size_t times = 1) noexcept
    {
        if (times > capacity_ || length_ + times >= capacity_) {
            fits_ = false;
            return;
        }
        for (size_t i = 0; i < times; ++i)
            line_[length_++] = c;
    }
    void put(WideText text) noexcept
    {
        for (size_t i = 0; i < text.length; ++i)
            put(text.text[i]);
    }
    bool finish() noexcept
    {
        if (capacity_ == 0)
            return false;
        line_[length_] = L'\0';
        return fits_;
    }

private:
    wchar_t *line_;
    size_t capacity_;
    size_t length_ = 0;
    bool fits_ = true;
};

bool needsQuotes(WideText argument) noexcept
{
    if (argument.length == 0)
        return true;
    for (size_t i = 0; i < argument.length; ++i) {
        switch (argument.text[i]) {
        case L' ':
        case L'\t':
        case L'\n':
        case L'\v':
        case L'"':
            return true;
        default:
            break;
        }
    }
    return false;
}

// CommandLineToArgvW ends an argument at a space or tab outside quotes. Inside an argument,
// backslashes are literal unless a quote follows them: then each pair gives one backslash and
// an odd one makes the quote literal. So a run of backslashes is doubled before a quote
// (plus one to escape it) and before the closing quote, and kept as it is elsewhere.
void appendArgument(LineWriter &line, WideText argument) noexcept
{
    line.put(L' ');
    if (!needsQuotes(argument)) {
        line.put(argument);
        return;
    }
    line.put(L'"');
    size_t backslashes = 0;
    for (size_t i = 0; i < argument.length; ++i) {
        const wchar_t c = argument.text[i];
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.put(L'\\', c == L'"' ? 2 * backslashes + 1 : backslashes);
        line.put(c);
        backslashes = 0;
    }
    line.put(L'\\', 2 * backslashes);
    line.put(L'"');
}

} // namespace

bool writeCommandLine(WideText program, const WideText *arguments, size_t count, wchar_t *line,
                      size_t capacity) noexcept
{
    LineWriter writer(line, capacity);
    // The program name is split by a rule of its own: from a quote to the next quote, with no
    // escapes.
    writer.put(L'"');
    writer.put(program);
    writer.put(L'"');
    for (size_t i = 0; i < count; ++i)
        appendArgument(writer, arguments[i]);
    return writer.finish();
}

} // namespace launcher
