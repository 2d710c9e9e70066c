#include "BuiltinNetwork.h"

// The assembler copies the file into the program's read-only data, with its length behind it.
asm(".section .rodata\n"
    ".balign 64\n"
    "quenlark_builtin_network:\n"
    ".incbin \"" QUENLARK_NETWORK_FILE
    "\"\n"
    "quenlark_builtin_network_end:\n"
    ".balign 8\n"
    "quenlark_builtin_network_size:\n"
    ".quad quenlark_builtin_network_end - quenlark_builtin_network\n"
    ".previous\n");

extern "C" {
extern const uint8_t quenlark_builtin_network[];
extern const uint64_t quenlark_builtin_network_size;
}

const char* const kBuiltinNetworkName = QUENLARK_NETWORK_NAME;

const uint8_t* BuiltinNetworkBytes() { return quenlark_builtin_network; }
size_t BuiltinNetworkSize() { return static_cast<size_t>(quenlark_builtin_network_size); }
