#pragma once

#include <cstdio>
#include <string>

/// The daily tally as kept in the checkpoint file: three lines "GBP1", the day number of the
/// counted day and the count of successful uploads on it.
struct Checkpoint
{
    int date = -1; ///< day number (year*10000 + month*100 + day, UTC); -1 when none
    int count = 0; ///< successful uploads counted on date

    /// Reads the file named by a UTF-16 path. A missing or unreadable file, or one that does not
    /// begin with the magic line, gives the empty tally (-1, 0); never fails.
    static Checkpoint read(const std::u16string &path);

    /// Parses an open text stream from its current position: the magic line "GBP1" ended by LF
    /// or CR LF, then two numbers read like fscanf "%d\n". No readable date, or the date -1
    /// (no day), gives (-1, 0); a readable date without a readable count gives (date, 0). The
    /// caller keeps the stream.
    static Checkpoint parse(std::FILE *file);

    /// Replaces the file atomically: the lines go to a temporary file beside it, which is
    /// flushed to disk and then renamed over the old one, so a failure at any point leaves the
    /// old content (and no temporary file). Returns false when the file was not replaced.
    bool write(const std::u16string &path) const;
};
