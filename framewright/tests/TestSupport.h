// Helpers shared by the framewright tests.
#pragma once

#include <string>
#include <vector>

#include "XmlNodeTree.h"

// The printer's colours as SetTermForeColour writes them.
inline const std::string kBlack = "\x1b[30m";
inline const std::string kRed = "\x1b[31m";
inline const std::string kGreen = "\x1b[32m";
inline const std::string kBlue = "\x1b[34m";
inline const std::string kCyan = "\x1b[36m";

// The tree of `text`; fails the current test (and gives null) when it does not parse.
XmlTree* ParseOrFail(const std::string& text);

// The value of attribute `name` of an element tree, or "(absent)".
std::string AttributeOf(const XmlTree* tree, const char* name);

// The attribute names in the element's attribute order; none when it has no order.
std::vector<std::string> AttributeOrder(const XmlElementInfo& info);

// What `print` writes to the console, with the console redirected around it.
template <typename Print>
std::string CapturedConsole(Print print);

// A fresh empty folder under the test temporary folder.
std::string MakeScratchFolder(const std::string& name);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// `text` as a regular expression matching itself literally.
std::string LiteralPattern(const std::string& text);

// Escapes made readable in failure messages: ESC becomes "\e".
std::string Visible(const std::string& text);

#include "Console.h"

template <typename Print>
std::string CapturedConsole(Print print) {
  ConsoleRedirectForTest("");
  print();
  std::string out = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  return out;
}
