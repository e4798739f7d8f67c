// Sample protocol plug-in: "SimStream", a simulated stream connection that
// device plug-ins borrow (see sample_device.cpp).
//
// What a plug-in author learns from it:
// - Registration: "getEngineVersion" answers 22, "registerPlugin" gives the
//   kind (10, protocol), and "GetProtocolName" writes the name under which
//   device plug-ins ask for the protocol (at most 63 characters).
// - The library never calls the protocol entries; it looks the 26 names of
//   the protocol table up (TELVAR_PROTOCOL_ENTRIES) and lends the table to
//   device plug-ins. What each entry takes and answers is agreed between
//   protocol and device plug-ins; the stream entries here are:
//     PCreateProtocol(address text, port word) -> stream
//     PConnect(stream) -> 0 on success
//     PQuit(stream): closes and frees it
// - A name that is not exported is a null slot in the table: this protocol
//   offers only the three entries above, and device plug-ins test a slot
//   before they call through it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "telvar/Export.h"

using Telvar::ArgWord;

namespace {

struct SimStream {
    std::string address;
    ArgWord port;
};

}  // namespace

extern "C" {

int getEngineVersion() { return 22; }

void registerPlugin(std::uint8_t* type, std::uint8_t* count) {
    *type = 10;
    *count = 1;
}

void GetProtocolName(char* buffer, std::int32_t size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "SimStream");
}

void* PCreateProtocol(const char* address, ArgWord port) { return new SimStream{address, port}; }

int PConnect(void* stream) {
    const SimStream& s = *static_cast<SimStream*>(stream);
    std::printf("SimStream: connected to %s:%u\n", s.address.c_str(),
                static_cast<unsigned>(s.port));
    return 0;
}

void PQuit(void* stream) { delete static_cast<SimStream*>(stream); }

}  // extern "C"
