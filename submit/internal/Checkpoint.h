// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>

/// The daily tally as kept in the checkpoint file: three lines "GBP1", the day number of the
/// counted day and the count of successful uploads on it.
struct Checkpoint
{
    int date = -1; ///< day number (year*10000 + month*100 + day, UTC); -1 when none
    int count = 0; ///< successful uploads counted on date

    /// Reads the file named by a UTF-16 path. A missing or unreadable file, anything but a
    /// regular file, or one that does not begin with the magic line gives the empty tally
    /// (-1, 0); never fails.
    static Checkpoint read(const std::u16string &path);

    /// Parses an open text stream from its current position: the magic line "GBP1" ended by LF
    /// or CR LF, then two numbers read like fscanf "%d\n". No readable date, or the date -1
    /// (no day), gives (-1, 0); a readable date without a readable count gives (date, 0). The
    /// caller keeps the stream.
    static Checkpoint parse(std::FILE *file);

    /// Puts the three lines into the file as platform::writeTextFile does: atomically where it
    /// can, in place where no temporary file can be made beside it, and a file this process may
    /// not write (read-only, or not a regular file) is left alone. False when the file does not
    /// hold the new lines afterwards.
    [[nodiscard]] bool write(const std::u16string &path) const;
};
