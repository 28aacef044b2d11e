#include "common/OutputFile.h"

#include "common/FatalError.h"
#include "common/InterruptCleanup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string createFileBeside(const std::string& intendedPath, const std::string& prefix) {
    const std::string pattern = folderOf(intendedPath) + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) return std::string();
    // mkstemp makes the file private; the finished file gets the permissions of any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return buffer.data();
}

OutputFile::OutputFile(std::string path) : mPath(std::move(path)) {
    {
        // A signal between creating the file and registering it would leave it behind.
        const InterruptsHeld held;
        mTemporary = createFileBeside(mPath, ".tessarin-output-");
        if (mTemporary.empty()) throw FatalError(mPath + ": cannot create the file (" + std::strerror(errno) + ")");
        registerTemporaryFile(mTemporary.c_str());
    }
    mOut.open(mTemporary, std::ios::binary | std::ios::trunc);
    if (!mOut) {
        discard();
        throw FatalError(mPath + ": cannot create the file");
    }
}

OutputFile::~OutputFile() {
    if (!mCommitted) discard();
}

void OutputFile::discard() {
    // Removed before it is forgotten: a signal in between removes it once more, harmlessly.
    std::remove(mTemporary.c_str());
    forgetTemporaryFile(mTemporary.c_str());
}

void OutputFile::commit() {
    mOut.close();
    if (!mOut) throw FatalError(mPath + ": cannot write the file");
    if (std::rename(mTemporary.c_str(), mPath.c_str()) != 0)
        throw FatalError(mPath + ": cannot create the file (" + std::strerror(errno) + ")");
    forgetTemporaryFile(mTemporary.c_str());
    mCommitted = true;
}
