#include "driver/LabelStatistics.h"

#include "common/TextInput.h"

#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>

// At a huge-page boundary, so that the huge pages the reader asks for cover
// the table from its first entry: unaligned, up to 2 MB of records at its
// start would sit in small pages, a fault for every 4 kB the records touch.
alignas(2 << 20) double ProbT[kLabelStatisticsSize][kLabelStatisticsSize][kLabelStatisticsSize];
double Prob2[kLabelStatisticsSize][kLabelStatisticsSize];

namespace {

bool inRange(long v) { return v >= 0 && v < kLabelStatisticsSize; }

// The tables start out zero. Until they are first cleared, only the readers
// write them (callers that set entries themselves clear first), so the first
// clear of a process has nothing to do unless a reader stored an entry:
// filling 8 MB that were never written would cost a run's start-up the page
// faults of touching every page.
bool gPristine = true;

// Numbers read from a text as `in >> long` and `in >> double` read them in
// the C locale: white space skipped, then the longest prefix that fits the
// number's form, converted whole or the read fails; the next read starts
// right after it. The tables hold tens of thousands of numbers, which the
// stream reads an order of magnitude slower.
class NumberScanner {
public:
    explicit NumberScanner(std::istream& in) : mText(readAll(in)) {
        mPos = mText.data();
        mEnd = mPos + mText.size();
    }

    bool read(long& value) {
        skipSpace();
        const char* p = mPos;
        if (p < mEnd && (*p == '+' || *p == '-')) ++p;
        const char* digits = p;
        while (p < mEnd && std::isdigit(static_cast<unsigned char>(*p))) ++p;
        if (p == digits) return false;
        const char* from = *mPos == '+' ? mPos + 1 : mPos;
        const auto r = std::from_chars(from, p, value);
        if (r.ec != std::errc()) return false;  // out of range
        mPos = p;
        return true;
    }

    bool read(double& value) {
        skipSpace();
        const char* p = mPos;
        if (p < mEnd && (*p == '+' || *p == '-')) ++p;
        bool mantissa = false;
        while (p < mEnd && std::isdigit(static_cast<unsigned char>(*p))) ++p, mantissa = true;
        if (p < mEnd && *p == '.') {
            ++p;
            while (p < mEnd && std::isdigit(static_cast<unsigned char>(*p))) ++p, mantissa = true;
        }
        bool exponentDigits = true;
        if (mantissa && p < mEnd && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < mEnd && (*p == '+' || *p == '-')) ++p;
            exponentDigits = false;
            while (p < mEnd && std::isdigit(static_cast<unsigned char>(*p))) ++p, exponentDigits = true;
        }
        if (!mantissa || !exponentDigits) return false;
        const char* from = *mPos == '+' ? mPos + 1 : mPos;
        const auto r = std::from_chars(from, p, value);
        if (r.ec != std::errc() || r.ptr != p) {
            // Out of range: an underflow reads as the stream reads it (0 or
            // a subnormal, as strtod gives it), an overflow fails.
            const std::string number(from, p);
            value = std::strtod(number.c_str(), nullptr);
            if (std::isinf(value)) return false;
        }
        mPos = p;
        return true;
    }

private:
    void skipSpace() {
        while (mPos < mEnd && std::isspace(static_cast<unsigned char>(*mPos))) ++mPos;
    }

    std::string mText;
    const char* mPos;
    const char* mEnd;
};

}  // namespace

void clearLabelStatistics() {
    if (gPristine) {
        gPristine = false;
        return;
    }
    for (auto& plane : ProbT)
        for (auto& row : plane) std::fill(std::begin(row), std::end(row), 0.0);
    for (auto& row : Prob2) std::fill(std::begin(row), std::end(row), 0.0);
}

int readTripletStatistics(std::istream& in, const std::string& source, std::ostream& log) {
    // The records of a table file spread over several megabytes of the
    // table: huge pages, where the system has them, save a page fault per
    // 4 kB touched.
    {
        const std::uintptr_t huge = std::uintptr_t(1) << 21;
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(&ProbT) + huge - 1) & ~(huge - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(&ProbT) + sizeof ProbT) & ~(huge - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    NumberScanner numbers(in);
    long a = 0, b = 0, c = 0;
    double p = 0.0;
    int stored = 0;
    for (int record = 1; numbers.read(a) && numbers.read(b) && numbers.read(c) && numbers.read(p); ++record) {
        if (!inRange(a) || !inRange(b) || !inRange(c)) {
            log << source << ": record " << record << ": cluster numbers " << a << " " << b << " " << c
                << " outside 0.." << kLabelStatisticsSize - 1 << "; skipped" << std::endl;
            continue;
        }
        ProbT[a][b][c] = p;
        gPristine = false;
        ++stored;
    }
    return stored;
}

int readPairStatistics(std::istream& in, const std::string& source, std::ostream& log) {
    NumberScanner numbers(in);
    long a = 0, b = 0;
    double p = 0.0;
    int stored = 0;
    for (int record = 1; numbers.read(a) && numbers.read(b) && numbers.read(p); ++record) {
        if (!inRange(a) || !inRange(b)) {
            log << source << ": record " << record << ": cluster numbers " << a << " " << b << " outside 0.."
                << kLabelStatisticsSize - 1 << "; skipped" << std::endl;
            continue;
        }
        Prob2[a][b] = p;
        gPristine = false;
        ++stored;
    }
    return stored;
}
