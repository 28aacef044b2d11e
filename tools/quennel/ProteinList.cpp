/*
 * Collects protein names into the caller's list, either by splitting a text into lines or by
 * cutting directory entry names at an extension. Both ways append, keeping what the list already
 * holds, and report progress on err. A bad line costs only its own entry, while a directory that
 * cannot be opened or read to its end throws FatalError.
 */
#include "ProteinList.h"

#include "common/FatalError.h"
#include "common/PrintableText.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>

bool isProteinName(const std::string& name) {
    // The explicit length 2 keeps the NUL in the search set; built from the bare literal, the
    // string would stop after '/'.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

void get_files_from_list(std::istream& in, const std::string& source, std::vector<std::string>& list,
                         std::ostream& err) {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without this return the loop would add one empty entry for an empty text.
    if (text.empty()) return;
    std::string::size_type begin = 0;
    for (int line = 1;; ++line) {
        const std::string::size_type lf = text.find('\n', begin);
        std::string name = text.substr(begin, lf == std::string::npos ? std::string::npos : lf - begin);
        // Dropped before the check and the echo, so a list with CRLF line ends gives the same
        // names.
        if (!name.empty() && name.back() == '\r') name.pop_back();
        err << name << std::endl;
        if (!name.empty() && !isProteinName(name)) {
            // A NUL byte is damage of the list file, not a name that reaches out.
            const bool nul = name.find('\0') != std::string::npos;
            err << source << ":" << line << ": \"" << printableText(name) << "\" is not a protein name: "
                << (nul ? "a NUL byte, which no text file holds" : "names hold no '/' and are not \".\" or \"..\"")
                << "; passed over" << std::endl;
            name.clear();
        }
        // Pushed even when blank: "a\n\nb\n" gives "a", "", "b", "".
        list.push_back(name);
        if (lf == std::string::npos) break;
        begin = lf + 1;
    }
}

int lookup(const std::string& directory, const std::string& extension, std::vector<std::string>& list,
           std::ostream& err) {
    DIR* dir = opendir(directory.c_str());
    if (!dir) throw FatalError("couldn't open directory " + directory + ": " + std::strerror(errno));
    err << "Looking up *" << extension << " files under the directory " << directory << std::endl;
    int found = 0;
    // A name's entry: the one named exactly name + extension where there is
    // one, for that is the file the merge reads (x.ss2 before x.ss2~).
    std::map<std::string, std::string> entryOf;
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty()) break;
        const std::string::size_type at = name.find(extension);
        if (at != std::string::npos) {
            const std::string protein = name.substr(0, at);
            const auto taken = entryOf.emplace(protein, name);
            if (taken.second) {
                list.push_back(protein);
                ++found;
            } else {
                // A backup beside the file would merge the protein twice.
                std::string passedOver = name;
                // If x.ss2~ came first, the map now holds x.ss2 and x.ss2~ is reported; the list
                // needs no change, as both give x.
                if (name == protein + extension) std::swap(passedOver, taken.first->second);
                const char* slash = directory.empty() || directory.back() == '/' ? "" : "/";
                err << printableText(directory + slash + passedOver) << ": another entry names "
                    << printableText(protein) << " too; passed over" << std::endl;
            }
        }
        errno = 0;
    }
    // Saved first, because closedir may overwrite errno.
    const int readError = errno;
    closedir(dir);
    if (readError != 0)
        throw FatalError("error reading directory " + directory + ": " + std::strerror(readError));
    err << "Found " << found << " files." << std::endl;
    return found;
}
