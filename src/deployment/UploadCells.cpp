// The upload callback's cells, kept for the life of the process.
#include "deployment/UploadCells.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace Telvar {

namespace {

// Made on first use and never destroyed: a plug-in unloaded after this
// library's static destructors ran may still report from its own.
struct CellStore {
    std::mutex lock;
    std::deque<UploadCell> cells;  // grows at the end only, so cells never move
};

CellStore& cellStore() {
    static CellStore* const store = new CellStore();
    return *store;
}

std::atomic<std::uint64_t> lastGeneration{0};

}  // namespace

std::uint64_t newUploadGeneration() { return lastGeneration.fetch_add(1) + 1; }

const UploadCell* newUploadCell(std::uint64_t generation, std::uint32_t guid) {
    CellStore& store = cellStore();
    const std::lock_guard<std::mutex> guard(store.lock);
    return &store.cells.emplace_back(UploadCell{guid, generation});
}

}  // namespace Telvar
