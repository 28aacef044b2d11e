#include "common/TableCache.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>

std::string tableKey(const std::string& path, const std::string& options) {
    std::string resolved;
    if (char* real = realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    } else if (!path.empty() && path[0] == '/') {
        resolved = path;
    } else {
        // A file that does not exist (yet) is keyed by where it would be.
        if (char* cwd = getcwd(nullptr, 0)) {
            resolved = std::string(cwd) + "/" + path;
            std::free(cwd);
        } else {
            resolved = path;
        }
    }
    return resolved + "\n" + options;
}
