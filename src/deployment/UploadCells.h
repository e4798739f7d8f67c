// The upload callback's user data: a cell for each chunk sent, naming the
// manager and the upgrade session. Cells stay while the process runs, since a
// plug-in may report with one long after its session, or its manager, went.
#pragma once

#include <cstdint>

namespace Telvar {

struct UploadCell {
    // First, so that the user data points to the session number.
    std::uint64_t guid;
    std::uint64_t generation;  // of the manager that opened the session
};

// A number that no other manager of this process has had.
std::uint64_t newUploadGeneration();

// A new cell, never freed and never given out again; its fields do not
// change, so the callback reads them without a lock.
const UploadCell* newUploadCell(std::uint64_t generation, std::uint32_t guid);

}  // namespace Telvar
