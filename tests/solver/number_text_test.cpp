#include "number_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <string>

#include "decimal_separator.h"
#include "extended.h"
#include "failure.h"
#include "fp_env.h"

namespace ctg {
namespace {

// Sets the separator for one test and puts "." back afterwards.
class SeparatorScope {
public:
    explicit SeparatorScope(char c) { SetDecimalSeparator(c); }
    ~SeparatorScope() { SetDecimalSeparator('.'); }
};

class NumberText : public ::testing::Test {
protected:
    void SetUp() override {
        SetFloatingPointEnvironment();
        SetDecimalSeparator('.');
    }
    void TearDown() override { SetDecimalSeparator('.'); }
};

std::string Hex(Extended v) {
    char b[64];
    std::snprintf(b, sizeof b, "%La", v);
    return b;
}

uint64_t Bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// ----------------------------------------------------------------------------
// RealToText, IntegerToText

struct TextRow {
    const char* what;
    Extended value;
    const char* text;
};

TEST_F(NumberText, RealToTextRendersTheGeneralFormat) {
    const Extended inf = std::numeric_limits<Extended>::infinity();
    const TextRow rows[] = {
        {"0", 0.0L, "0"},
        {"-0", -0.0L, "0"},
        {"0.5", 0.5L, "0.5"},
        {"1", 1.0L, "1"},
        {"100", 100.0L, "100"},
        {"12.5", 12.5L, "12.5"},
        {"-1.5", -1.5L, "-1.5"},
        {"0.1", 0.1, "0.1"},
        {"1/3 double", 1.0 / 3, "0.333333333333333"},
        {"2/3 double", 2.0 / 3, "0.666666666666667"},
        {"1/3 extended", 1.0L / 3, "0.333333333333333"},
        {"0.001234", 0.001234, "0.001234"},
        {"0.0001", 0.0001, "0.0001"},
        {"0.00001", 0.00001, "1E-5"},
        {"16 nines round up into fixed form", 0.00009999999999999999, "0.0001"},
        {"15 nines stay", 0.0000999999999999999, "9.99999999999999E-5"},
        {"0.0000999999", 0.0000999999, "9.99999E-5"},
        {"0.000123456789012345678", 0.000123456789012345678, "0.000123456789012346"},
        {"123456789012345", 123456789012345.0, "123456789012345"},
        {"999999999999999", 999999999999999.0, "999999999999999"},
        {"999999999999999.5 carries into exponent form", 999999999999999.5, "1E15"},
        {"1e15", 1e15, "1E15"},
        {"1234567890123456", 1234567890123456.0, "1.23456789012346E15"},
        {"1.23456789012345678", 1.23456789012345678, "1.23456789012346"},
        {"3.14159265358979", 3.14159265358979, "3.14159265358979"},
        {"pi double", 3.141592653589793, "3.14159265358979"},
        {"pi extended", 3.14159265358979323846264338327950288L, "3.14159265358979"},
        {"-2.5e-20", -2.5e-20, "-2.5E-20"},
        {"1e100", 1e100, "1E100"},
        {"2^-22, 16th digit an exact half", 0x1p-22L, "2.38418579101563E-7"},
        {"1.000000000000145, 18 digits end in 500", 1.000000000000145, "1.00000000000015"},
        {"1.000000000000005", 1.000000000000005, "1.00000000000001"},
        {"2.000000000000005, 16th digit 4", 2.000000000000005, "2"},
        {"largest double", std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {"smallest subnormal double", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {"+inf", inf, "INF"},
        {"-inf", -inf, "-INF"},
        {"nan", std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
        {"-nan", -std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
        // Extended-only ranges and boundaries of the fixed form.
        {"largest extended", std::numeric_limits<Extended>::max(), "1.18973149535723E4932"},
        {"smallest normal extended", -std::numeric_limits<Extended>::min(), "-3.36210314311209E-4932"},
        {"subnormal extended", std::numeric_limits<Extended>::denorm_min(), "0"},
        {"largest subnormal extended", -std::numeric_limits<Extended>::min() * (1 - 0x1p-63L), "0"},
        {"9.99999999999999949e14 rounds to 1E15", 999999999999999.949L, "1E15"},
        {"100000000000000", 1e14, "100000000000000"},
        {"1e15 - 1 with fraction digit dropped", 999999999999999.4L, "999999999999999"},
        {"0.00012", 0.00012, "0.00012"},
        {"1e-4", 1e-4L, "0.0001"},
        {"just below 1e-4", 9.99999999999999e-5L, "9.99999999999999E-5"},
        {"10 exactly", 10.0L, "10"},
        {"-123.456", -123.456L, "-123.456"},
        {"1e-10", 1e-10L, "1E-10"},
        {"123456.7", 123456.7L, "123456.7"},
    };
    for (const TextRow& row : rows) {
        const std::string text = RealToText(row.value);
        EXPECT_EQ(text, row.text) << "row: " << row.what << ", value " << Hex(row.value);
        EXPECT_LE(text.size(), 23u) << "row: " << row.what;
    }
}

TEST_F(NumberText, RealToTextUsesTheCurrentSeparator) {
    SeparatorScope comma(',');
    EXPECT_EQ(RealToText(12.5L), "12,5");
    EXPECT_EQ(RealToText(1234567890123456.0L), "1,23456789012346E15");
    EXPECT_EQ(RealToText(0.00001L), "1E-5");
    EXPECT_EQ(RealToText(-0.001234L), "-0,001234");
}

TEST_F(NumberText, RealToTextIgnoresTheCLocale) {
    // The window's toolkit sets the C locale from the environment; a comma
    // locale must not leak into the texts. Only possible where such a
    // locale is installed.
    const char* const candidates[] = {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8", "de_DE", "ru_RU"};
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const char* chosen = nullptr;
    for (const char* c : candidates) {
        if (std::setlocale(LC_NUMERIC, c) != nullptr && std::strcmp(localeconv()->decimal_point, ".") != 0) {
            chosen = c;
            break;
        }
    }
    if (chosen == nullptr) {
        std::setlocale(LC_NUMERIC, saved.c_str());
        GTEST_SKIP() << "no installed locale with a decimal point other than '.'";
    }
    const std::string a = RealToText(12.5L);
    const std::string b = RealToText(1234567890123456.0L);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(a, "12.5") << "C locale " << chosen;
    EXPECT_EQ(b, "1.23456789012346E15") << "C locale " << chosen;
}

TEST_F(NumberText, IntegerToTextIsPlainDecimal) {
    const struct {
        int32_t value;
        const char* text;
    } rows[] = {
        {1, "1"},       {1000, "1000"}, {0, "0"}, {-5, "-5"}, {2147483647, "2147483647"},
        {INT32_MIN, "-2147483648"}, {-1, "-1"},  {10, "10"},
    };
    for (const auto& row : rows) EXPECT_EQ(IntegerToText(row.value), row.text) << "value " << row.value;
}

}  // namespace
}  // namespace ctg
