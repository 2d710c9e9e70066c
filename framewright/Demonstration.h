// Demonstration: what framewright does when run.
#pragma once

#include <string>

// Loads "Untitled.xib" from `programFolder`, shows its window template's rectangle,
// title and "hasCloseBox" before and after changing each in memory, then prints the
// whole tree. Gives the exit status: 0, or 1 when the folder is not known.
int RunDemonstration(bool folderKnown, const std::string& programFolder);
