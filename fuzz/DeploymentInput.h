// One fuzz input run through the deployment client's command function; shared
// by the fuzz target and the replay of its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

namespace deployfuzz {

// Input layout: body size (int16, little-endian), content-type size (int8),
// aux-text size (int8), a flag byte (bit 0: null status, 1: null body,
// 2: null content type, 3: null aux text, 4: null payload with a positive
// size, 5: a negative payload size), then the command name up to the first
// NUL and the request text after it, which is also the payload. Each buffer is allocated with
// exactly its size, so any write past it is caught. Aborts when a reply
// buffer is left without its NUL.
void runInput(const std::uint8_t* data, std::size_t size);

}  // namespace deployfuzz
