// Fatal: the one way a program stops on an internal error.
#pragma once

// Prints `message`, a line break, "STOP at line N" and a line break, then exits with status 1.
// When the console is redirected for a test, the captured output goes to standard error
// first so that a death test can read it.
[[noreturn]] void FatalStop(const char* message, int line);
