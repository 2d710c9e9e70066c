// A setoption line handled in-process, as the GUI would read the engine's answer.
#pragma once

#include <string>

// What the engine says to "setoption <words>" ("" when it takes the value silently).
std::string SetOption(const std::string& words);
