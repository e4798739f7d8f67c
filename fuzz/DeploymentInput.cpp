// Decoding a fuzz input into one ProcessDeploymentClientCommand call and
// checking the buffers it leaves.
#include "DeploymentInput.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "telvar/DeploymentClient.h"

namespace deployfuzz {

namespace {

constexpr std::size_t headerSize = 5;

// A buffer of exactly `size` bytes (none for a size below 1), filled so that
// an untouched byte shows.
std::unique_ptr<char[]> makeBuffer(int size) {
    const std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 0;
    std::unique_ptr<char[]> buffer(new char[bytes]);
    std::memset(buffer.get(), 'x', bytes);
    return buffer;
}

// A reply buffer that was written holds a NUL within its size.
void checkTerminated(const char* buffer, int size) {
    if (buffer != nullptr && size > 0 &&
        std::memchr(buffer, '\0', static_cast<std::size_t>(size)) == nullptr)
        std::abort();
}

}  // namespace

void runInput(const std::uint8_t* data, std::size_t size) {
    if (size < headerSize) return;
    const int bodySize = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const int contentTypeSize = static_cast<std::int8_t>(data[2]);
    const int auxTextSize = static_cast<std::int8_t>(data[3]);
    const std::uint8_t flags = data[4];

    const char* text = reinterpret_cast<const char*>(data + headerSize);
    const std::size_t textSize = size - headerSize;
    const std::size_t commandEnd = strnlen(text, textSize);
    const std::string command(text, commandEnd);
    const std::string request =
        commandEnd < textSize ? std::string(text + commandEnd + 1, textSize - commandEnd - 1) : "";

    auto body = makeBuffer(bodySize);
    auto contentType = makeBuffer(contentTypeSize);
    auto auxText = makeBuffer(auxTextSize);
    int status = 0;
    char* bodyArg = (flags & 2) != 0 ? nullptr : body.get();
    char* contentTypeArg = (flags & 4) != 0 ? nullptr : contentType.get();
    char* auxTextArg = (flags & 8) != 0 ? nullptr : auxText.get();
    // The request text doubles as the payload, or a payload a host should
    // never send: none behind a positive size, or a negative size.
    const auto* payload = (flags & 16) != 0 ? nullptr
                                            : reinterpret_cast<const std::uint8_t*>(request.data());
    const int requestSize = static_cast<int>(request.size());
    const int payloadSize = (flags & 32) != 0 ? -requestSize - 1
                            : (flags & 16) != 0 ? requestSize + 1
                                                : requestSize;
    const int result = ProcessDeploymentClientCommand(
        command.c_str(), request.c_str(), payload, payloadSize, bodyArg, bodySize, contentTypeArg,
        contentTypeSize, (flags & 1) != 0 ? nullptr : &status, auxTextArg, auxTextSize);

    if ((flags & 1) != 0) {
        if (result != 1) std::abort();
        return;
    }
    // A command with both buffers has emptied or filled them.
    if (bodyArg != nullptr && contentTypeArg != nullptr) {
        checkTerminated(bodyArg, bodySize);
        checkTerminated(contentTypeArg, contentTypeSize);
    }
}

}  // namespace deployfuzz
