// ProgramFolder: the folder that holds the running executable, from the
// kernel's link to it, so files beside the program are found whatever the
// current directory is.
#pragma once

#include <string>

// False when the folder cannot be determined.
bool GetProgramFolder(std::string& folder);

// Tests: answer with `folder` instead (an empty text gives back the real answer).
void SetProgramFolderForTest(const std::string& folder);
