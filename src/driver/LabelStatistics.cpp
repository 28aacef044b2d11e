#include "driver/LabelStatistics.h"

#include "common/TableDamage.h"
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
#include <vector>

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

    // Whether only white space is left.
    bool atEnd() {
        skipSpace();
        return mPos == mEnd;
    }
    // The line the next number stands on, from 1.
    int line() const { return 1 + static_cast<int>(std::count(mText.data(), mPos, '\n')); }
    // The text of the next token, for a message.
    std::string token() const {
        const char* end = mPos;
        while (end < mEnd && end - mPos < 40 && !std::isspace(static_cast<unsigned char>(*end))) ++end;
        return std::string(mPos, end);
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

namespace {

// A record of a table file: its cluster numbers and probability.
template <int N>
struct Record {
    long index[N];
    double p;
};

// The records of a table file of N cluster numbers and a probability each,
// read to the end of the text. A file that is not all records (text where a
// number belongs, a record the file ends inside, no record at all) is
// treated as a missing one: no record, one line on log naming the file and
// the fault. A record with a number outside the table is skipped with a line.
template <int N>
std::vector<Record<N>> readRecords(std::istream& in, const std::string& source, std::ostream& log) {
    NumberScanner numbers(in);
    std::vector<Record<N>> records;
    auto damaged = [&](int line, const std::string& fault) {
        log << tabledamage::at(source, line) << fault << "; its label statistics stay 0" << std::endl;
        records.clear();
        return records;
    };
    for (int record = 1;; ++record) {
        if (numbers.atEnd()) break;
        Record<N> r{};
        int fields = 0;
        while (fields < N && numbers.read(r.index[fields])) ++fields;
        if (fields == N && numbers.read(r.p)) ++fields;
        if (fields <= N) {
            if (numbers.atEnd())
                return damaged(numbers.line(), "the file ends inside record " +
                               std::to_string(record) + " (" + std::to_string(fields) + " of its " +
                               std::to_string(N + 1) + " numbers)");
            return damaged(numbers.line(), tabledamage::quoted(numbers.token()) +
                           " is not a " + (fields < N ? "cluster number" : "probability") + " (record " +
                           std::to_string(record) + ")");
        }
        bool inRangeAll = true;
        for (long v : r.index) inRangeAll = inRangeAll && inRange(v);
        if (!inRangeAll) {
            log << source << ": record " << record << ": cluster numbers";
            for (long v : r.index) log << " " << v;
            log << " outside 0.." << kLabelStatisticsSize - 1 << "; skipped" << std::endl;
            continue;
        }
        records.push_back(r);
    }
    if (records.empty()) return damaged(0, "holds no record");
    return records;
}

}  // namespace

int readTripletStatistics(std::istream& in, const std::string& source, std::ostream& log) {
    const std::vector<Record<3>> records = readRecords<3>(in, source, log);
    // The records of a table file spread over several megabytes of the
    // table: huge pages, where the system has them, save a page fault per
    // 4 kB touched.
    if (!records.empty()) {
        const std::uintptr_t huge = std::uintptr_t(1) << 21;
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(&ProbT) + huge - 1) & ~(huge - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(&ProbT) + sizeof ProbT) & ~(huge - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        gPristine = false;
    }
    for (const Record<3>& r : records) ProbT[r.index[0]][r.index[1]][r.index[2]] = r.p;
    return static_cast<int>(records.size());
}

int readPairStatistics(std::istream& in, const std::string& source, std::ostream& log) {
    const std::vector<Record<2>> records = readRecords<2>(in, source, log);
    if (!records.empty()) gPristine = false;
    for (const Record<2>& r : records) Prob2[r.index[0]][r.index[1]] = r.p;
    return static_cast<int>(records.size());
}
