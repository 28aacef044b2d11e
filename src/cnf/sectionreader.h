// sectionreader: the frame shared by every section of the CRF model file (a
// count line, that many record lines, a separator line of "#"), read with
// line numbers so that a truncated or corrupted file is reported where it
// breaks. The writers' side of the frame sits here too.
#pragma once

#include <istream>
#include <ostream>
#include <string>

class sectionreader {
public:
    sectionreader(std::istream& in, std::string source);

    // Opens the named section ("label map", ...): reads its count line and
    // returns the count. End of file and a count line that is not a
    // non-negative number are fatal.
    int read_count(const char* section);
    // The next record line of the open section. End of file, or a separator
    // standing where a record belongs, is fatal.
    std::string read_record();
    // Closes the section: its separator line must follow the records.
    void read_separator();

    // The count line as read, for readers that echo it.
    const std::string& count_line() const { return mCountLine; }
    const std::string& source() const { return mSource; }
    // Number of the line last read, from 1.
    int line() const { return mLine; }
    // Number of the open section's count line.
    int section_line() const { return mSectionLine; }
    // Ends the load: "<source>:<line>: <what>", status 1.
    [[noreturn]] void fail(int line, const std::string& what) const;

private:
    bool next(std::string& line);

    std::istream& mIn;
    std::string mSource;
    int mLine = 0;
    int mSectionLine = 0;
    std::string mSection;
    std::string mCountLine;
    int mCount = 0;
    int mRead = 0;
};

// The separator line that closes every section: 50 "#" and a line end.
void write_separator(std::ostream& out);
