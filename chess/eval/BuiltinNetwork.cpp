#include "BuiltinNetwork.h"

#include <cstdint>

// The assembler copies the file into the program's read-only data between two
// labels. Both are global and hidden: a reference to a local label through the
// global offset table loses its offset on some targets (aarch64 reads the start
// of the section instead), and hidden symbols are reached without that table.
// The length is the distance between the labels, so no word of a fixed width
// has to match the target's.
asm(".pushsection .rodata\n"
    ".balign 64\n"
    ".globl quenlark_builtin_network\n"
    ".hidden quenlark_builtin_network\n"
    ".type quenlark_builtin_network, %object\n"
    "quenlark_builtin_network:\n"
    ".incbin \"" QUENLARK_NETWORK_FILE
    "\"\n"
    ".globl quenlark_builtin_network_end\n"
    ".hidden quenlark_builtin_network_end\n"
    ".type quenlark_builtin_network_end, %object\n"
    "quenlark_builtin_network_end:\n"
    ".size quenlark_builtin_network, quenlark_builtin_network_end - quenlark_builtin_network\n"
    ".byte 0\n"  // the end label names a byte of its own
    ".size quenlark_builtin_network_end, 1\n"
    ".popsection\n");

extern "C" {
[[gnu::visibility("hidden")]] extern const uint8_t quenlark_builtin_network[];
[[gnu::visibility("hidden")]] extern const uint8_t quenlark_builtin_network_end[];
}

const char* const kBuiltinNetworkName = QUENLARK_NETWORK_NAME;

const uint8_t* BuiltinNetworkBytes() { return quenlark_builtin_network; }
size_t BuiltinNetworkSize() {
  return static_cast<size_t>(reinterpret_cast<uintptr_t>(quenlark_builtin_network_end) -
                             reinterpret_cast<uintptr_t>(quenlark_builtin_network));
}

namespace {

// The built-in image as parsed the first time it was asked for.
Network sBuiltinNetwork;
bool sBuiltinParsed = false;
NetworkFault sBuiltinFault = NetworkFileOk;

}  // namespace

NetworkFault UseBuiltinNetwork() {
  if (!sBuiltinParsed) {
    sBuiltinFault = ParseNetwork(BuiltinNetworkBytes(), BuiltinNetworkSize(), sBuiltinNetwork);
    sBuiltinParsed = true;
  }
  if (sBuiltinFault != NetworkFileOk) return sBuiltinFault;
  UseParsedNetwork(sBuiltinNetwork);
  return NetworkFileOk;
}
