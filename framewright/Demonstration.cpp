/*
 * Runs a fixed sequence on one loaded document: each window value is printed, changed in the tree
 * and fetched again, so the final dump shows the edited tree.
 */
#include "Demonstration.h"

#include "Console.h"
#include "XIBWindow.h"
#include "XMLTree.h"

namespace {

// A null string prints as "[NULL];" with its own line break, so a blank line follows it.
void PrintEndingLine(const char* string) {
  PrintCFString(string);
  ConsoleNewline();
}

}  // namespace

int RunDemonstration(bool folderKnown, const std::string& programFolder) {
  if (!folderKnown) {
    ConsolePrint("framewright: cannot find the folder that holds the program");
    ConsoleNewline();
    ConsoleFlush();
    return 1;
  }
  std::string path = programFolder;
  // Folder "/a" gives "/a/Untitled.xib"; an empty one gives "/Untitled.xib", at the root.
  if (path.empty() || path.back() != '/') path += '/';
  path += "Untitled.xib";
  XmlTree* document = CreateCFXMLTreeFromURL(path.c_str());
  // A file that does not load still ends with status 0.
  if (document == nullptr) {
    ConsoleFlush();
    return 0;
  }
  XmlTree* window = GetXIBFirstDescendantWindowTemplate(document);
  if (window != nullptr) {
    PrintEndingLine(GetXIBWindowRectAsString(window));
    SetXIBWindowRectAsString(window, "{{100, 200}, {300, 400}}");
    PrintEndingLine(GetXIBWindowRectAsString(window));
    ConsoleNewline();

    PrintEndingLine(GetXIBWindowTitle(window));
    SetXIBWindowTitle(window, "FZZZZZZZZZZ!");
    PrintEndingLine(GetXIBWindowTitle(window));
    ConsoleNewline();

    PrintEndingLine(GetXIBWindowAttribute(window, "hasCloseBox"));
    SetXIBWindowAttribute(window, "hasCloseBox", "123456789");
    PrintEndingLine(GetXIBWindowAttribute(window, "hasCloseBox"));
    ConsoleNewline();

    PrettyPrintXMLTree(document, 0);
    // Colour 0 is black: without a reset the shell's prompt after the program would be black too.
    ConsolePrint("\x1b[0m");
  }
  // Frees the window too, as it is a node of this tree.
  XmlTreeRelease(document);
  ConsoleFlush();
  return 0;
}
