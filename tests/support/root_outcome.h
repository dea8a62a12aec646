// One root computed by the engine or by the literal algorithm, with its
// failure message and its trace, for the checks that compare the two.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "failure.h"
#include "root_finder.h"

namespace ctg::check {

struct Outcome {
    std::optional<RootResult> result;
    std::string failure;
    RootTrace trace;
};

inline Outcome Solve(bool engine, SineCosine functions, int32_t k, double h, double L) {
    Outcome o;
    try {
        o.result = engine ? FindRoot(k, h, L, functions, &o.trace) : FindRootLiteral(k, h, L, functions, &o.trace);
    } catch (const Failure& e) {
        o.failure = e.what();
    }
    return o;
}

inline uint64_t Bits(double x) { return std::bit_cast<uint64_t>(x); }

}  // namespace ctg::check
