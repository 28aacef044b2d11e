// Opening a table, settings or input file for reading. Only a regular file
// opens: a directory reads as an empty file that opened (its first read
// fails) and a device or FIFO as an endless one (/dev/zero), so both are
// refused as a file that does not exist is, and each reader goes on as it
// does without its file. A line longer than any of the system's files holds
// ends the run before a reader stores it: readers keep whole lines and
// tokens, and a file without line ends would grow them to its size. A file
// holding a NUL byte is refused as a missing one, with one warning naming the
// file and the line.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

// The longest line a table, settings or input file may hold (characters,
// the line end not counted). The longest the shipped files hold is 38 kB.
constexpr std::size_t kLongestInputLine = std::size_t(1) << 20;

// What a NUL byte in a file does: the file reads as missing, or it is left
// to a reader that refuses it naming its line in its own terms.
enum class NulBytes { ReadAsMissing, LeftToReader };

// path opened for reading; a stream that failed (`!in`) when path cannot be
// opened or names a directory or a special file. A line of more than
// longestLine characters ends the run: FatalError "<path>:<line>: a line
// longer than <longestLine> characters". A file holding a NUL byte (before
// any over-long line) fails to open after one line on standard error:
// "<path>:<line>: warning: a NUL byte, which no text file holds; the file is
// read as missing".
std::ifstream openInputFile(const std::string& path, std::size_t longestLine = kLongestInputLine,
                            NulBytes nul = NulBytes::ReadAsMissing);

// "a directory" or "a special file" when path names one (following links),
// else "": the reason a path that exists did not open as a file.
std::string notARegularFile(const std::string& path);
