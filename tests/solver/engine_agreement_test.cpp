// The engine (FindRoot) against the literal algorithm (FindRootLiteral): with
// the same sine and cosine both must give the same root, absolute error,
// relative error and failure message, bit for bit, while the engine performs
// fewer evaluations. With the own sine and cosine instead of the C library's,
// the roots stay the same and the errors move only in their last digits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "failure.h"
#include "fp_env.h"
#include "root_finder.h"
#include "root_outcome.h"

namespace ctg {
namespace {

using check::Outcome;
using check::Solve;

std::string Describe(int32_t k, double h, double L) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "k=%d h=%.17g L=%.17g", k, h, L);
    return buf;
}

using check::Bits;

// Everything the report shows, and the work counts, bit for bit.
void ExpectSame(const Outcome& engine, const Outcome& literal, const std::string& what) {
    ASSERT_EQ(engine.result.has_value(), literal.result.has_value())
        << what << ": engine " << (engine.result ? "returned" : engine.failure) << ", literal "
        << (literal.result ? "returned" : literal.failure);
    EXPECT_EQ(engine.failure, literal.failure) << what;
    EXPECT_EQ(engine.trace.halvings, literal.trace.halvings) << what;
    EXPECT_EQ(engine.trace.steps, literal.trace.steps) << what;
    if (engine.result) {
        EXPECT_EQ(Bits(engine.result->root), Bits(literal.result->root)) << what;
        EXPECT_EQ(Bits(engine.result->absoluteError), Bits(literal.result->absoluteError)) << what;
        EXPECT_EQ(engine.result->relativeError, literal.result->relativeError) << what;
        EXPECT_LE(engine.trace.residuals, literal.trace.residuals) << what;
    }
}

struct Case {
    int32_t k;
    double h, L;
};

// h and L log-uniform over [1e-6, 1e6], k log-uniform over [1, 1e6].
std::vector<Case> RandomCases(int count, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> exponent(-6, 6), kExponent(0, 6);
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        const double h = std::pow(10.0, exponent(gen)), L = std::pow(10.0, exponent(gen));
        const auto k = static_cast<int32_t>(std::pow(10.0, kExponent(gen)));
        cases.push_back({k, h, L});
    }
    return cases;
}

// The extreme rows and every failure row of the worked examples.
const std::vector<Case> kSpecialCases = {
    {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}, {1000, 1, 1}, {1, 2, 0.5}, {2, 2, 0.5},
    {1, 1e300, 1}, {1, 1e-300, 1}, {1, 1e-40, 1}, {1, 1, 1e300},
    {1, 1, 0.0}, {1, 1, -0.0}, {1, 0, 1}, {1, -1, 1}, {1, 1, -1}, {1, 0, -1}, {1, -1e-300, 1},
    {1, 1, 4e-309}, {1000000, 1, 1e-303}, {2, 1e-15, 1}, {1000, 0.001, 1e-6},
    {1, -10, -1}, {3, 1e300, 1}, {1000000, 1e6, 1e6}, {1000000, 1e-6, 1e-6},
};

class EngineAgreementTest : public ::testing::Test {
protected:
    void SetUp() override { SetFloatingPointEnvironment(); }
};

TEST_F(EngineAgreementTest, SameResultsAndFailuresAsTheLiteralAlgorithm) {
    std::vector<Case> cases = kSpecialCases;
    for (const Case& c : RandomCases(2000, 20261222)) cases.push_back(c);
    int failures = 0;
    for (const SineCosine functions : {SineCosine::Own, SineCosine::CLibrary}) {
        for (const Case& c : cases) {
            const std::string what = Describe(c.k, c.h, c.L) +
                                     (functions == SineCosine::Own ? " (own sin/cos)" : " (C library sin/cos)");
            const Outcome engine = Solve(true, functions, c.k, c.h, c.L);
            const Outcome literal = Solve(false, functions, c.k, c.h, c.L);
            ExpectSame(engine, literal, what);
            if (!literal.result) ++failures;
            if (HasFailure()) return;  // the first disagreement says enough
        }
    }
    // The sweep reaches the separation failure, not only the special rows.
    EXPECT_GT(failures, 2 * 12);
}

TEST_F(EngineAgreementTest, EngineSkipsTheRepeatedEvaluations) {
    // h = L = 1: the bracket becomes two adjacent doubles after 46 to 53 of
    // the 95 to 99 steps; the engine stops at the first step that changes
    // nothing and evaluates each double once.
    for (int32_t k = 1; k <= 5; ++k) {
        SCOPED_TRACE("root " + std::to_string(k));
        const Outcome engine = Solve(true, SineCosine::Own, k, 1, 1);
        const Outcome literal = Solve(false, SineCosine::Own, k, 1, 1);
        EXPECT_EQ(literal.trace.stepsRun, literal.trace.steps);
        EXPECT_GE(engine.trace.stepsRun, 46);
        EXPECT_LE(engine.trace.stepsRun, 54);
        // One evaluation per test point and at most one per bisection step:
        // A is never evaluated again, and the final residual is known or, when
        // only its sign was, evaluated in full once more.
        EXPECT_LE(engine.trace.residuals, 1 + engine.trace.halvings + engine.trace.stepsRun + 1);
        EXPECT_LE(engine.trace.fullResiduals, engine.trace.residuals);
        EXPECT_EQ(literal.trace.fullResiduals, literal.trace.residuals);
        EXPECT_LT(2 * engine.trace.residuals, literal.trace.residuals);
    }
    // The separation failure evaluates the start of the branch once.
    const Outcome engine = Solve(true, SineCosine::Own, 2, 1e-15, 1);
    const Outcome literal = Solve(false, SineCosine::Own, 2, 1e-15, 1);
    EXPECT_EQ(engine.failure, literal.failure);
    EXPECT_EQ(engine.trace.halvings, literal.trace.halvings);
    EXPECT_LT(engine.trace.residuals, 100);
    EXPECT_GT(literal.trace.residuals, 1000);
}

TEST_F(EngineAgreementTest, CertainSignIsTheSignOfTheFullResidual) {
    // Where the double-precision sign test answers, the full residual (either
    // sine and cosine) has that sign and does not fail: at random points of
    // wide range, and at points within a few thousand ulps of roots, where the
    // residual is smallest next to its terms.
    std::mt19937_64 gen(99);
    std::uniform_real_distribution<double> exponent(-9, 9), unit(0, 1);
    int answered = 0, unsettled = 0;
    auto check = [&](double W, double h, double L) {
        const int sign = CertainResidualSign(W, h, L);
        if (sign == 0) {
            ++unsettled;
            return;
        }
        ++answered;
        for (const SineCosine functions : {SineCosine::Own, SineCosine::CLibrary}) {
            double r = 0;
            ASSERT_NO_THROW(r = Residual(W, h, L, functions)) << Describe(0, h, L) << " W=" << W;
            ASSERT_EQ(sign, r > 0 ? 1 : -1) << Describe(0, h, L) << " W=" << W << " residual " << r;
            ASSERT_NE(r, 0);
        }
    };
    for (int i = 0; i < 20000 && !HasFailure(); ++i) {
        const double h = std::pow(10.0, exponent(gen)), L = std::pow(10.0, exponent(gen));
        check(std::pow(10.0, exponent(gen)) * (gen() % 8 == 0 ? -1 : 1), gen() % 8 == 0 ? -h : h, L);
        // Near a root of a random branch.
        const auto k = static_cast<int32_t>(std::pow(10.0, 5 * unit(gen)));  // log-uniform over [1, 1e5]
        RootResult root;
        try {
            root = FindRoot(k, h, L);
        } catch (const Failure&) {
            continue;
        }
        // The root and its neighbours up to 3 ulps away, and a point up to
        // 4096 ulps away.
        double W = root.root;
        for (int s = 0; s < 3; ++s) W = std::nextafter(W, 0.0);
        for (int s = 0; s < 7; ++s, W = std::nextafter(W, 1e300)) check(W, h, L);
        W = root.root;
        const int ulps = static_cast<int>(std::pow(2.0, 12 * unit(gen)));
        const double away = gen() % 2 ? 0.0 : 1e300;
        for (int s = 0; s < ulps; ++s) W = std::nextafter(W, away);
        check(W, h, L);
        // Relative distances 2^-30 to 2^-60 (far below one ulp where the
        // tolerance, not the doubles, limits a tiny root).
        check(root.root * (1 + (unit(gen) - 0.5) * std::ldexp(1.0, -30 - static_cast<int>(gen() % 31))), h, L);
    }
    // Both answers and refusals occur: the test exercises both ways.
    EXPECT_GT(answered, 10000);
    EXPECT_GT(unsettled, 100);
}

TEST_F(EngineAgreementTest, OwnSineCosineKeepsTheRootsOfTheCLibrary) {
    // The root depends only on the signs of residuals, far from their last
    // bits; the errors differ by the two libraries' sin/cos errors (each a
    // few 2^-64 of W*ctg) and by the rounding of d to double.
    std::vector<Case> cases = kSpecialCases;
    for (const Case& c : RandomCases(2000, 7)) cases.push_back(c);
    for (const Case& c : cases) {
        const std::string what = Describe(c.k, c.h, c.L);
        const Outcome own = Solve(true, SineCosine::Own, c.k, c.h, c.L);
        const Outcome lib = Solve(true, SineCosine::CLibrary, c.k, c.h, c.L);
        ASSERT_EQ(own.result.has_value(), lib.result.has_value()) << what;
        EXPECT_EQ(own.failure, lib.failure) << what;
        if (!own.result) continue;
        const RootResult& a = *own.result;
        const RootResult& b = *lib.result;
        EXPECT_EQ(Bits(a.root), Bits(b.root)) << what;
        const long double d = std::fmax(std::fabs(a.absoluteError), std::fabs(b.absoluteError));
        const long double tolerance = 0x1p-51L * d + 0x1p-59L * (std::fabs(a.root) + d);
        EXPECT_LE(std::fabs(static_cast<long double>(a.absoluteError) - b.absoluteError), tolerance)
            << what << ": " << a.absoluteError << " vs " << b.absoluteError;
        EXPECT_LE(std::fabs(a.relativeError - b.relativeError), tolerance / std::fabs(a.root) + 0x1p-62L * a.relativeError)
            << what;
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace ctg
