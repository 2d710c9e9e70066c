// The network built into the engine from a file of the repository (the
// CMake setting QUENLARK_NETWORK_FILE), so that it needs nothing beside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NetworkFile.h"

// The file's name and its bytes as they were at build time.
extern const char* const kBuiltinNetworkName;
const uint8_t* BuiltinNetworkBytes();
size_t BuiltinNetworkSize();

// Puts the built-in network in use (refused only if the build embedded a bad file).
// The image is parsed and checked once per process; later calls copy the result.
NetworkFault UseBuiltinNetwork();
