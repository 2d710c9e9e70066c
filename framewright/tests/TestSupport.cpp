/*
 * Gives the tests their parsing, attribute lookup, scratch files and readable messages. The tree
 * helpers turn missing things into plain results: an absent attribute becomes a fixed word and an
 * unordered element an empty list, so tests can compare strings directly. A tree returned here
 * belongs to the caller, who releases it.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "XmlParse.h"

XmlTree* ParseOrFail(const std::string& text) {
  XmlParseError error;
  XmlTree* tree = XmlParseDocument(text.data(), text.size(), error);
  // Records the failure but does not stop the test, so callers check for null before they use the
  // tree.
  EXPECT_NE(tree, nullptr) << error.description << " at line " << error.line << ", column " << error.column;
  return tree;
}

std::string AttributeOf(const XmlTree* tree, const char* name) {
  const XmlElementInfo* info = XmlTreeGetElementInfo(tree);
  const char* value = info == nullptr ? nullptr : XmlAttributeGet(*info, name);
  return value == nullptr ? "(absent)" : value;
}

std::vector<std::string> AttributeOrder(const XmlElementInfo& info) {
  std::vector<std::string> names;
  // The count can be above 0 while there is no order, so the flag decides.
  if (!info.hasAttributeOrder) return names;
  for (int i = 0; i < info.attributeCount; ++i) names.emplace_back(info.attributes[i].name);
  return names;
}

std::string MakeScratchFolder(const std::string& name) {
  std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / ("framewright-" + std::to_string(::getpid()) + "-" + name);
  // Clears what an earlier call with the same name left.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string LiteralPattern(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    // Puts a backslash before each character with a special meaning: "a.b" becomes "a\.b".
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::string Visible(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\x1b')
      shown += "\\e";
    else
      shown += c;
  }
  return shown;
}
