#include "decimal_separator.h"

#include <atomic>

namespace ctg {

namespace {
// Atomic only so that worker threads of the command-line program may read it
// while the main thread never writes it during a run.
std::atomic<char> separator{'.'};
}  // namespace

char DecimalSeparator() { return separator.load(std::memory_order_relaxed); }

void SetDecimalSeparator(char c) { separator.store(c, std::memory_order_relaxed); }

}  // namespace ctg
