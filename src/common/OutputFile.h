// OutputFile: a file that is either complete or absent. It is written under
// a temporary name in the target's folder and renamed onto the target only
// when complete, so a run that stops half-way leaves no partial file; the
// temporary file is registered for removal should a signal end the run
// (removeTemporaryFilesOnInterrupt, which the program's main installs).
#pragma once

#include <fstream>
#include <string>

// Creates an empty, uniquely named file "<folder of intendedPath>/<prefix>XXXXXX"
// with the permissions of any new file and returns its name; returns the
// empty string (errno set) when the folder does not take it.
std::string createFileBeside(const std::string& intendedPath, const std::string& prefix);

class OutputFile {
public:
    // A file that cannot be created ends the run: "<path>: cannot create the file (<reason>)".
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return mOut; }
    const std::string& path() const { return mPath; }

    // Renames the finished file onto the target, replacing what was there; a
    // write or rename failure ends the run naming the target.
    void commit();

private:
    void discard();

    std::string mPath;
    std::string mTemporary;
    std::ofstream mOut;
    bool mCommitted = false;
};
