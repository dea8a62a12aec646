// An ordered parallel producer of root results.
//
// The roots k = 1 ... K are independent of one another, so workers compute
// them in blocks of consecutive k (each worker takes the next free block), and
// the calling thread hands the blocks on strictly in increasing k. What the
// caller sees is therefore the same for every number of threads and every
// block size, including where a failure stops the run:
//
//   - a failure of root k (the first one in increasing k) is rethrown on the
//     calling thread after roots 1 ... k-1 were delivered; no later root is
//     ever delivered, and the workers stop soon after it;
//   - a failure of the delivery itself stops the workers and propagates.
//
// At most `blocksInFlight` blocks are computed or waiting at any time, so the
// memory used does not grow with K (K may be 2147483647).
//
// Each worker sets the floating-point environment before it computes. With one
// thread everything runs on the calling thread, which must have it set.
//
//   ProduceRootsInOrder(K, h, L, options, [&](int32_t k, const RootResult& r) {
//       // called for k = 1, 2, ... in order, on this thread
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "root_finder.h"

namespace ctg {

struct ParallelRootsOptions {
    int threads = 1;          // workers; 1 computes on the calling thread
    int32_t blockSize = 0;    // roots per block; 0 chooses from K and threads
    int blocksInFlight = 0;   // blocks computed or waiting; 0 means 4 per thread
};

// A run of consecutive roots: results[i] is root firstK + i.
struct RootBlock {
    int32_t firstK = 1;
    std::span<const RootResult> results;
};

// What is done with the blocks. The producer keeps one object per block slot
// and reuses it for every block that passes through that slot, so an object may
// hold buffers that it fills in Prepare and reads in Deliver.
class BlockWork {
public:
    virtual ~BlockWork() = default;

    // On the worker thread that computed the block, right after it (for
    // example to turn the roots into text there). Gets only roots that will be
    // delivered: those of the block before its first failure.
    virtual void Prepare(const RootBlock&) {}

    // On the calling thread, block after block in increasing k.
    virtual void Deliver(const RootBlock& block) = 0;
};

using RootFunction = std::function<RootResult(int32_t k)>;
using BlockWorkFactory = std::function<std::unique_ptr<BlockWork>()>;

// The block size and the number of slots the producer uses for these options.
int32_t EffectiveBlockSize(int32_t K, const ParallelRootsOptions& options);
int EffectiveBlocksInFlight(const ParallelRootsOptions& options);

// computeRoot(k) for k = 1 ... K (nothing when K <= 0), delivered in order
// through the BlockWork objects that makeWork creates.
void ProduceRootBlocks(int32_t K, const RootFunction& computeRoot, const BlockWorkFactory& makeWork,
                       const ParallelRootsOptions& options);

// The same with FindRoot(k, h, L).
void ProduceRootBlocks(int32_t K, double h, double L, const BlockWorkFactory& makeWork,
                       const ParallelRootsOptions& options);

// One callback per root, in order, on the calling thread.
using RootCallback = std::function<void(int32_t k, const RootResult& result)>;
void ProduceRootsInOrder(int32_t K, const RootFunction& computeRoot, const ParallelRootsOptions& options,
                         const RootCallback& deliver);
void ProduceRootsInOrder(int32_t K, double h, double L, const ParallelRootsOptions& options,
                         const RootCallback& deliver);

}  // namespace ctg
