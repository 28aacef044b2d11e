// A real written through streamed() reads exactly as the stream writes it:
// special values, rounding edges, random bit patterns and decimals of every
// magnitude, and streams whose format or locale is not the default.
#include "common/StreamedReal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>

namespace {

// The reference text: what the standard stream itself writes for v after the same setup.
std::string viaStream(double v, void (*setup)(std::ostream&)) {
    std::ostringstream os;
    setup(os);
    os << v;
    return os.str();
}

std::string viaStreamed(double v, void (*setup)(std::ostream&)) {
    std::ostringstream os;
    setup(os);
    os << streamed(v);
    return os.str();
}

void plain(std::ostream&) {}

// A locale built with this facet owns and deletes it, since the default reference count of zero
// hands it over; the bare new below therefore needs no delete.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

}  // namespace

TEST(StreamedReal, WritesWhatTheStreamWrites) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With the default six digits, 1e-4 is written as 0.0001 but 1e-5 as 1e-05, and 1234567 turns
    // into 1.23457e+06, so these values sit on both sides of each change of notation.
    const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-5, 1e-4, 0.0001234565, 123456.0, 1234567.0, 999999.5,
                            9.999995, 0.1 + 0.2, 1e21, 1e-300, std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), inf, -inf,
                            nan, -nan, 381.774, 500.0, -12.5};
    // Texts are compared, not numbers, so NaN and the sign of zero can be checked too.
    for (double v : cases) EXPECT_EQ(viaStreamed(v, plain), viaStream(v, plain)) << v;

    std::mt19937_64 random(20261217);
    int differing = 0;
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t bits = random();
        double v;
        // Copying the bytes turns any 64-bit pattern into a double, NaNs, infinities and
        // subnormals included.
        std::memcpy(&v, &bits, sizeof v);
        // Odd rounds use a whole number from -1000000 to 1000000 times a power of two from 2^-60
        // to 2^19, which stays in the range of everyday magnitudes.
        if (i % 2) v = std::ldexp(static_cast<double>(random() % 2000001) - 1000000.0, static_cast<int>(random() % 80) - 60);
        // Counted here and checked once after the loop, so a broken format gives one failure and
        // not thousands.
        differing += viaStreamed(v, plain) != viaStream(v, plain);
    }
    EXPECT_EQ(differing, 0);
}

TEST(StreamedReal, LeavesAnyOtherFormatToTheStream) {
    // A width set with setw lasts for one output only, so each setup has to run on a fresh stream
    // right before the value is written.
    void (*setups[])(std::ostream&) = {
        [](std::ostream& os) { os << std::fixed; },
        [](std::ostream& os) { os << std::scientific << std::uppercase; },
        [](std::ostream& os) { os << std::setprecision(10); },
        [](std::ostream& os) { os << std::showpos << std::showpoint; },
        [](std::ostream& os) { os << std::setw(12) << std::left; },
        [](std::ostream& os) { os.imbue(std::locale(std::locale::classic(), new CommaPoint)); },
    };
    for (auto setup : setups)
        for (double v : {0.0, -2.5, 1234.56789, 1e-7, 6.02e23})
            EXPECT_EQ(viaStreamed(v, setup), viaStream(v, setup)) << v;
}
