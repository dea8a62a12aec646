#include "parallel_roots.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "fp_env.h"

namespace ctg {

namespace {

constexpr int32_t kLargestBlock = 4096;
constexpr int32_t kSmallestBlock = 16;
// Each thread gets several blocks, so that a slow block at the end of the run
// does not leave the other threads idle for long.
constexpr int64_t kBlocksPerThread = 8;
// All slots together hold at most this many roots (and their texts), however
// many threads there are.
constexpr int64_t kMostRootsInFlight = 1 << 19;

// One block slot: the results of the block it holds and what the block left.
struct Slot {
    std::vector<RootResult> results;
    std::unique_ptr<BlockWork> work;
    int64_t block = -1;          // the block held, -1 for none yet
    bool done = false;           // computed (and prepared), waiting for delivery
    std::size_t count = 0;       // results to deliver
    std::exception_ptr failure;  // the failure that ended the block early
};

// The range of k of block b.
struct BlockRange {
    int64_t first;
    int64_t last;
};

BlockRange RangeOf(int64_t block, int32_t blockSize, int32_t K) {
    const int64_t first = 1 + block * blockSize;
    return {first, std::min<int64_t>(K, first + blockSize - 1)};
}

// Lowers `limit` to `value` if it is above it.
void LowerTo(std::atomic<int64_t>& limit, int64_t value) {
    int64_t current = limit.load(std::memory_order_relaxed);
    while (value < current && !limit.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
    }
}

// Computes block `block` into `slot`: the roots up to the first failure, or up
// to a root that is no longer needed (above `needed`). Returns false when it
// stopped for the latter reason, which the caller never delivers.
bool ComputeBlock(Slot& slot, int64_t block, int32_t blockSize, int32_t K, const RootFunction& computeRoot,
                  std::atomic<int64_t>& needed) {
    const BlockRange range = RangeOf(block, blockSize, K);
    slot.failure = nullptr;
    slot.count = 0;
    for (int64_t k = range.first; k <= range.last; ++k) {
        if (k > needed.load(std::memory_order_relaxed)) return false;
        try {
            slot.results[slot.count] = computeRoot(static_cast<int32_t>(k));
        } catch (...) {
            slot.failure = std::current_exception();
            LowerTo(needed, k - 1);
            break;
        }
        ++slot.count;
    }
    if (slot.count > 0) {
        try {
            slot.work->Prepare(RootBlock{static_cast<int32_t>(range.first),
                                         std::span<const RootResult>(slot.results.data(), slot.count)});
        } catch (...) {
            // Nothing of a block that could not be prepared is delivered.
            slot.failure = std::current_exception();
            slot.count = 0;
            LowerTo(needed, range.first - 1);
        }
    }
    return true;
}

// Delivers what `slot` holds and rethrows the failure that ended its block.
void DeliverSlot(Slot& slot, int32_t blockSize, int32_t K) {
    const BlockRange range = RangeOf(slot.block, blockSize, K);
    if (slot.count > 0) {
        slot.work->Deliver(RootBlock{static_cast<int32_t>(range.first),
                                     std::span<const RootResult>(slot.results.data(), slot.count)});
    }
    if (slot.failure) std::rethrow_exception(slot.failure);
}

void MakeSlots(std::vector<Slot>& slots, std::size_t count, int32_t blockSize, const BlockWorkFactory& makeWork) {
    slots.resize(count);
    for (Slot& slot : slots) {
        slot.results.resize(static_cast<std::size_t>(blockSize));
        slot.work = makeWork();
        if (!slot.work) throw std::invalid_argument("ProduceRootBlocks: the factory made no BlockWork");
    }
}

// Everything on the calling thread, block after block.
void ProduceOnThisThread(int32_t K, int32_t blockSize, int64_t blockCount, const RootFunction& computeRoot,
                         const BlockWorkFactory& makeWork) {
    std::vector<Slot> slots;
    MakeSlots(slots, 1, blockSize, makeWork);
    std::atomic<int64_t> needed{K};
    for (int64_t block = 0; block < blockCount; ++block) {
        slots[0].block = block;
        ComputeBlock(slots[0], block, blockSize, K, computeRoot, needed);
        DeliverSlot(slots[0], blockSize, K);
    }
}

// The workers and the ring of slots they share with the calling thread.
class ParallelRun {
public:
    ParallelRun(int32_t K, int32_t blockSize, int64_t blockCount, const RootFunction& computeRoot)
        : K_(K), blockSize_(blockSize), blockCount_(blockCount), computeRoot_(computeRoot), needed_(K) {}

    ParallelRun(const ParallelRun&) = delete;
    ParallelRun& operator=(const ParallelRun&) = delete;

    ~ParallelRun() { StopAndJoin(); }

    void Run(int threads, int blocksInFlight, const BlockWorkFactory& makeWork) {
        MakeSlots(slots_, static_cast<std::size_t>(blocksInFlight), blockSize_, makeWork);
        for (int i = 0; i < threads; ++i) {
            try {
                workers_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // The system refuses more threads: go on with those it gave.
                if (workers_.empty()) throw;
                break;
            }
        }
        for (int64_t block = 0; block < blockCount_; ++block) {
            Slot& slot = slots_[SlotOf(block)];
            {
                std::unique_lock lock(mutex_);
                doneChanged_.wait(lock, [&] { return slot.done && slot.block == block; });
            }
            // The slot is not reused before `delivered_` passes it, so its
            // content can be read without the lock.
            DeliverSlot(slot, blockSize_, K_);
            {
                std::lock_guard lock(mutex_);
                slot.done = false;
                ++delivered_;
            }
            slotFreed_.notify_all();
        }
    }

private:
    std::size_t SlotOf(int64_t block) const { return static_cast<std::size_t>(block % static_cast<int64_t>(slots_.size())); }

    void Work() {
        SetFloatingPointEnvironment();
        const auto window = static_cast<int64_t>(slots_.size());
        for (;;) {
            int64_t block = 0;
            {
                std::unique_lock lock(mutex_);
                slotFreed_.wait(lock, [&] { return stopping_ || next_ >= blockCount_ || next_ < delivered_ + window; });
                if (stopping_ || next_ >= blockCount_) return;
                block = next_++;
                slots_[SlotOf(block)].block = block;
            }
            // Blocks wholly after a failure are never delivered.
            if (RangeOf(block, blockSize_, K_).first > needed_.load(std::memory_order_relaxed)) return;
            Slot& slot = slots_[SlotOf(block)];
            if (!ComputeBlock(slot, block, blockSize_, K_, computeRoot_, needed_)) return;
            {
                std::lock_guard lock(mutex_);
                slot.done = true;
            }
            doneChanged_.notify_one();
        }
    }

    void StopAndJoin() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        needed_.store(0, std::memory_order_relaxed);
        slotFreed_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
    }

    const int32_t K_;
    const int32_t blockSize_;
    const int64_t blockCount_;
    const RootFunction& computeRoot_;

    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable slotFreed_;    // workers wait for a free slot
    std::condition_variable doneChanged_;  // the calling thread waits for its next block
    int64_t next_ = 0;                     // the next block to compute
    int64_t delivered_ = 0;                // blocks delivered so far
    bool stopping_ = false;
    // No root above this is needed: K, or the root before the first failure
    // known so far, or 0 once the run stops.
    std::atomic<int64_t> needed_;
};

}  // namespace

int32_t EffectiveBlockSize(int32_t K, const ParallelRootsOptions& options) {
    if (options.blockSize > 0) return options.blockSize;
    const int64_t threads = std::max(1, options.threads);
    const int64_t share = (std::max<int64_t>(K, 1) + threads * kBlocksPerThread - 1) / (threads * kBlocksPerThread);
    const int64_t cap = std::max<int64_t>(kSmallestBlock, kMostRootsInFlight / EffectiveBlocksInFlight(options));
    return static_cast<int32_t>(std::clamp<int64_t>(share, kSmallestBlock, std::min<int64_t>(kLargestBlock, cap)));
}

int EffectiveBlocksInFlight(const ParallelRootsOptions& options) {
    if (options.blocksInFlight > 0) return options.blocksInFlight;
    return 4 * std::max(1, options.threads);
}

void ProduceRootBlocks(int32_t K, const RootFunction& computeRoot, const BlockWorkFactory& makeWork,
                       const ParallelRootsOptions& options) {
    if (K <= 0) return;
    const int32_t blockSize = EffectiveBlockSize(K, options);
    const int64_t blockCount = (static_cast<int64_t>(K) + blockSize - 1) / blockSize;
    const int64_t threads = std::min<int64_t>(std::max(1, options.threads), blockCount);
    if (threads <= 1) {
        ProduceOnThisThread(K, blockSize, blockCount, computeRoot, makeWork);
        return;
    }
    const int blocksInFlight = std::max(2, EffectiveBlocksInFlight(options));
    ParallelRun run(K, blockSize, blockCount, computeRoot);
    run.Run(static_cast<int>(threads), blocksInFlight, makeWork);
}

void ProduceRootBlocks(int32_t K, double h, double L, const BlockWorkFactory& makeWork,
                       const ParallelRootsOptions& options) {
    ProduceRootBlocks(
        K, [h, L](int32_t k) { return FindRoot(k, h, L); }, makeWork, options);
}

namespace {

class CallbackWork final : public BlockWork {
public:
    explicit CallbackWork(const RootCallback& deliver) : deliver_(deliver) {}
    void Deliver(const RootBlock& block) override {
        // k counts in 64 bits: the block may end at k = 2147483647.
        int64_t k = block.firstK;
        for (const RootResult& result : block.results) deliver_(static_cast<int32_t>(k++), result);
    }

private:
    const RootCallback& deliver_;
};

}  // namespace

void ProduceRootsInOrder(int32_t K, const RootFunction& computeRoot, const ParallelRootsOptions& options,
                         const RootCallback& deliver) {
    ProduceRootBlocks(
        K, computeRoot, [&deliver] { return std::make_unique<CallbackWork>(deliver); }, options);
}

void ProduceRootsInOrder(int32_t K, double h, double L, const ParallelRootsOptions& options,
                         const RootCallback& deliver) {
    ProduceRootsInOrder(
        K, [h, L](int32_t k) { return FindRoot(k, h, L); }, options, deliver);
}

}  // namespace ctg
