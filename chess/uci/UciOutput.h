// Protocol output: whole lines through the console, each flushed at once so
// that a GUI waiting on a pipe sees it without delay.
#pragma once

#include <string_view>

void UciSendLine(std::string_view line);
// "info string " and the text: the one way the engine explains itself or a fault.
void UciSendInfoString(std::string_view text);
