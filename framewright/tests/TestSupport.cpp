/*
 * Helpers for tests that parse XML, write files and compare printed text. Scratch folders are made
 * on request, remembered in a list for the whole process and deleted by an exit handler, so a test
 * does no cleanup of its own. The XML helpers answer a missing piece with a null pointer,
 * "(absent)" or an empty list, which a caller can compare or check.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "XmlParse.h"

XmlTree* ParseOrFail(const std::string& text) {
  XmlParseError error;
  XmlTree* tree = XmlParseDocument(text.data(), text.size(), error);
  // EXPECT_ rather than ASSERT_, since ASSERT_ needs a function returning void. The caller
  // therefore goes on after a failure and must check for null itself.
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
  if (!info.hasAttributeOrder) return names;
  for (int i = 0; i < info.attributeCount; ++i) names.emplace_back(info.attributes[i].name);
  return names;
}

namespace {

// The folders this process made, removed when it ends; a forked child (a
// death test) that exits leaves its parent's folders alone.
std::vector<std::filesystem::path> sScratchFolders;
pid_t sScratchOwner = 0;

void RemoveScratchFolders() {
  if (::getpid() != sScratchOwner) return;
  for (const std::filesystem::path& folder : sScratchFolders) {
    // Passing an error object selects the overloads that report a failure here instead of
    // throwing. Its value is not looked at: removal is best effort.
    std::error_code error;
    // A test may have taken its permissions away.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(folder, error);
  }
}

}  // namespace

std::string MakeScratchFolder(const std::string& name) {
  std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / ("framewright-" + std::to_string(::getpid()) + "-" + name);
  // Asking again for the same name empties the folder, so files from the first call are gone.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // Zero means no folder was made yet, so the exit handler is registered once.
  if (sScratchOwner == 0) {
    sScratchOwner = ::getpid();
    std::atexit(RemoveScratchFolders);
  }
  if (std::find(sScratchFolders.begin(), sScratchFolders.end(), folder) == sScratchFolders.end()) {
    sScratchFolders.push_back(folder);
  }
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
    // For example, "a.b(1)" becomes "a\.b\(1\)".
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
