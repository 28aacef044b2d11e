#include "driver/CommandLine.h"

#include "common/FatalError.h"
#include "common/InterruptCleanup.h"
#include "common/RandomDevice.h"
#include "common/StringTokenizer.h"
#include "driver/DecoyOutput.h"

#include <getopt.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The leading number of text as strtol reads it (0 without one), refused
// when it does not fit an int; end is set past it.
int positionNumber(const char* text, char** end, const Edition& edition) {
    errno = 0;
    const long value = std::strtol(text, end, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        const std::string written(text, static_cast<const char*>(*end));
        throw FatalError(std::string(edition.programName) + ": -p position " + written +
                         " is outside any chain (positions count from 0)");
    }
    return static_cast<int>(value);
}

}  // namespace

bool appendPrintPositions(const char* list, std::vector<PositionRange>& ranges, const Edition& edition) {
    StringTokenizer tok(list, ",");
    while (const char* token = tok.getNextToken()) {
        char* rest = nullptr;
        PositionRange range;
        range.first = range.last = positionNumber(token, &rest, edition);
        // "12-15" is a range, as the usage text promises.
        if (rest != token && *rest == '-') {
            const char* lastText = rest + 1;
            char* end = nullptr;
            range.last = positionNumber(lastText, &end, edition);
            if (end == lastText || range.last < range.first) return false;
        }
        ranges.push_back(range);
    }
    return true;
}

bool parseCommandLine(int argc, char* argv[], const Edition& edition, RunSettings& settings) {
    if (argc < 2) return false;
    optind = 0;  // full re-initialisation of GNU getopt, so parsing can run more than once
    opterr = 1;
    int c;
    while ((c = getopt(argc, argv, edition.optionString)) != -1) {
        switch (c) {
        case 'R': settings.refine_pdb = optarg; break;
        case 'S': settings.segments_file = optarg; break;
        case 'M': settings.merge_pdb = optarg; break;
        case 'm':  // only "phipsi" is recognised; other words keep the setting
            if (strcasecmp(optarg, "phipsi") == 0) settings.model = MODEL_PHIPSI;
            break;
        case 'n': settings.sNativeFile = optarg; break;
        case 'a':  // unrecognised words keep the setting
            if (strcasecmp(optarg, "MCMC") == 0) settings.algorithm = ALGORITHM_MCMC;
            else if (strcasecmp(optarg, "REMC") == 0) settings.algorithm = ALGORITHM_REMC;
            break;
        case 'e': break;
        case 'r': settings.randomSeed = static_cast<std::uint32_t>(std::strtol(optarg, nullptr, 10)); break;
        case 'f': settings.configFile = optarg; break;
        case 'o': settings.outdir = optarg; break;
        case 't': settings.temperature_DOPE = std::strtod(optarg, nullptr); break;
        case 's': settings.bUseSimulatedAnnealing = 1; break;
        case 'p':
            if (!appendPrintPositions(optarg, settings.arrPrint, edition)) return false;
            break;
        default: return false;  // '?' or ':'
        }
    }
    if (optind < argc) settings.proteinName = argv[optind];
    // Every per-protein file is named after the protein: a run without one cannot start.
    return !settings.proteinName.empty();
}

void Usage(const Edition& edition, std::ostream& out) {
    for (const char* line : edition.usageLines) out << line << '\n';
    out.flush();
}

void checkProteinName(const std::string& proteinName, const Edition& edition) {
    if (proteinName.find('/') != std::string::npos)
        throw FatalError(std::string(edition.programName) + ": protein name '" + proteinName +
                         "' holds a '/'; the name must be plain: its files are read under SeqPath and its decoys "
                         "written under -o");
}

void checkOutputFolder(const std::string& outdir, const std::string& proteinName, const Edition& edition) {
    if (outdir.empty()) throw FatalError(std::string(edition.programName) + ": -o names no output folder");
    struct stat st;
    if (stat(outdir.c_str(), &st) != 0)
        throw FatalError(outdir + ": cannot use the output folder (-o): " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) throw FatalError(outdir + ": the output folder (-o) is not a folder");
    // access() says yes to root on a folder that takes no file (/proc, a
    // read-only bind mount), and a name over the file system's limit fails
    // only when created: a hidden file named as long as the protein's longest
    // decoy name (ten digits for the decoy number) tells before the search.
    const std::string longest = decoyFileName(outdir, proteinName, UINT32_MAX);
    const std::size_t length = longest.size() - outdir.size() - 1;
    const std::string prefix = ".tessarin-check-";
    const std::size_t shortest = prefix.size() + 6;  // and mkstemp's XXXXXX
    const std::string pattern =
        outdir + "/" + prefix + std::string(length > shortest ? length - shortest : 0, 'x') + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const InterruptsHeld held;  // the probe never outlives the check
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        const int error = errno;
        if (error == ENAMETOOLONG)
            throw FatalError(longest + ": a decoy name this long cannot be created in the output folder (-o): " +
                             std::strerror(error));
        throw FatalError(outdir + ": cannot create decoys in the output folder (-o): " + std::strerror(error));
    }
    close(fd);
    unlink(name.data());
}

std::uint32_t seedGenerators(std::uint32_t randomSeed) {
    if (randomSeed == 0) {
        const std::uint32_t bytes = randomDeviceWord(0);
        const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
        randomSeed = bytes * bytes + pid * pid;  // wraps modulo 2^32
    }
    srandom(randomSeed);
    srandom(randomSeed);
    srand48(randomSeed);
    return randomSeed;
}
