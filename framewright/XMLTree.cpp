/*
 * Turns an XML file into a node tree, prints strings and trees in colour, and finds nodes by text
 * or attribute. Printing walks the tree depth first and sends node strings through PrintCFString,
 * while padding relies on the console's current column. The two attribute searches check their
 * arguments and then share one recursive walk. Loading gives the caller a tree to release; the
 * searches only point into it.
 */
#include "XMLTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "AssertionReport.h"
#include "Console.h"
#include "XmlParse.h"

namespace {

const char kModule[] = "XMLTree";

// UTF-8 bytes after the first of a character have the form 10xxxxxx. In C3 A9, C3 masks to C0 and
// starts a character, while A9 masks to 80 and continues it.
bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Spaces go out in runs: a console call per space would take most of the time of a
// large printout, whose indents reach 4,000 spaces.
void PrintSpaces(int count) {
  static const char kSpaces[] = "                                                                ";
  // Less one for the terminating zero, which must not be printed.
  constexpr int kRun = static_cast<int>(sizeof kSpaces) - 1;
  // A zero or negative count prints nothing, which PadToColumn relies on when the line is already
  // past its column.
  for (; count > 0; count -= kRun)
    ConsolePrint(std::string_view(kSpaces, static_cast<size_t>(std::min(count, kRun))));
}

// None when the line already holds `column` characters.
void PadToColumn(int column) { PrintSpaces(column - ConsoleColumn()); }

// Two spaces, then up to the next multiple of 16 (a full 16 on a multiple), then the label.
void PrintLabelled(const XmlTree* tree, const char* label) {
  PrintCFString(XmlTreeGetString(tree));
  ConsolePrint("  ");
  // From column 0, a 5-character string and the two spaces reach column 7, so the label starts at
  // 16. A 14-character string reaches 16 and its label starts at 32.
  PadToColumn((ConsoleColumn() / 16 + 1) * 16);
  ConsolePrint(label);
}

void PrintElement(const XmlTree* tree) {
  SetTermForeColour(4);
  PrintCFString(XmlTreeGetString(tree));
  SetTermForeColour(0);
  const XmlElementInfo* info = XmlTreeGetElementInfo(tree);
  if (info == nullptr) return;
  if (info->hasAttributeOrder) {
    // The order is the dictionary's own list, so each value is at hand.
    for (int i = 0; i < info->attributeCount; ++i) {
      const XmlAttribute& attribute = info->attributes[i];
      ConsolePrint("  ");
      SetTermForeColour(1);
      PrintCFString(attribute.name);
      SetTermForeColour(6);
      ConsolePrint(" = ");
      SetTermForeColour(0);
      // An attribute order without a dictionary still lists the names, each with "[NULL];" as its
      // value.
      PrintCFString(info->hasAttributes ? attribute.value : nullptr);
    }
  }
  if (info->isEmpty) {
    // A line already at or past column 75 gets the dot straight after its text.
    PadToColumn(75);
    ConsolePrint(".");
  }
}

// False for nodes that are not elements and for elements lacking the attribute. Values must match
// byte for byte, so case counts.
bool AttributeMatches(const XmlTree* tree, const char* key, const char* value) {
  const XmlElementInfo* info = XmlTreeGetElementInfo(tree);
  if (XmlTreeGetType(tree) != kXmlNodeElement || info == nullptr) return false;
  const char* found = XmlAttributeGet(*info, key);
  return found != nullptr && std::strcmp(found, value) == 0;
}

// Tests each child before its subtree and its later siblings, but never `tree` itself. A null name
// accepts any element. Recursion goes as deep as the tree.
XmlTree* FindWithAttribute(XmlTree* tree, const char* name, const char* key, const char* value,
                           bool recursive) {
  for (XmlTree* child = XmlTreeGetFirstChild(tree); child != nullptr; child = XmlTreeGetNextSibling(child)) {
    const char* childName = XmlTreeGetString(child);
    if (AttributeMatches(child, key, value) &&
        (name == nullptr || (childName != nullptr && std::strcmp(childName, name) == 0)))
      return child;
    if (recursive) {
      XmlTree* found = FindWithAttribute(child, name, key, value, true);
      if (found != nullptr) return found;
    }
  }
  return nullptr;
}

}  // namespace

// Colour 4 gives code 34; colour 0 gives 30, which is black and not a reset to the terminal's
// default.
void SetTermForeColour(int colour) { ConsolePrint("\x1b[" + std::to_string(30 + colour) + "m"); }

size_t PrintPieceEnd(std::string_view text, size_t start) {
  size_t end = start;
  int characters = 0;
  while (end < text.size()) {
    if (!IsContinuationByte(static_cast<unsigned char>(text[end]))) {
      // Stopping only at the first byte of the next character keeps the trailing bytes of the last
      // one in the piece. For 300 two-byte characters, the first piece ends at byte 510 and the
      // next at 600.
      if (characters == kPrintPieceCharacters) break;
      ++characters;
    }
    ++end;
  }
  return end;
}

void PrintCFString(const char* string) {
  if (string == nullptr) {
    ConsolePrint("[NULL];");
    ConsoleNewline();
    return;
  }
  std::string_view text(string);
  size_t start = 0;
  // Each piece holds at least one byte, so the loop ends. An empty string prints and flushes
  // nothing.
  while (start < text.size()) {
    size_t end = PrintPieceEnd(text, start);
    ConsolePrint(text.substr(start, end - start));
    ConsoleFlush();
    start = end;
  }
}

XmlTree* CreateCFXMLTreeFromURL(const char* path) {
  if (path == nullptr) return nullptr;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  XmlParseError error;
  bool readFailed = false;
  XmlTree* document = XmlParseFile(file, error, readFailed);
  std::fclose(file);
  // readFailed tells a read error, which stays silent, from a parse error, which is reported.
  if (document == nullptr && !readFailed) {
    // Sends earlier console output out before the error text goes to the other stream.
    ConsoleFlush();
    std::fprintf(stderr, "XML parse error: %s (line %ld, column %ld)\n", error.description.c_str(),
                 error.line, error.column);
    std::fflush(stderr);
    ConsolePrint("CFXMLTreeCreateFromDataWithError() failed");
    ConsoleNewline();
  }
  return document;
}

void PrettyPrintXMLTree(const XmlTree* tree, int indent) {
  if (tree == nullptr) return;
  int type = XmlTreeGetType(tree);
  // Whitespace nodes get neither indent nor line break, so they leave no blank lines. Their
  // children, if present, are still visited.
  if (type != kXmlNodeWhitespace) PrintSpaces(indent);
  switch (type) {
    case kXmlNodeElement:
      PrintElement(tree);
      break;
    case kXmlNodeText:
      SetTermForeColour(2);
      PrintCFString(XmlTreeGetString(tree));
      SetTermForeColour(0);
      break;
    case kXmlNodeWhitespace:
      break;
    case kXmlNodeInstruction:
      PrintLabelled(tree, "[processing instruction]");
      break;
    case kXmlNodeEntity:
      PrintLabelled(tree, "[entity]");
      break;
    case kXmlNodeDocument:
      PrintLabelled(tree, "[document]");
      break;
    default:
      PrintLabelled(tree, "[?]");
      break;
  }
  if (type != kXmlNodeWhitespace) ConsoleNewline();
  // From indent 0 for the document, its elements stand at 4 and their text at 8. Each level of the
  // tree adds one level of recursion.
  for (const XmlTree* child = XmlTreeGetFirstChild(tree); child != nullptr;
       child = XmlTreeGetNextSibling(child))
    PrettyPrintXMLTree(child, indent + 4);
}

XmlTree* XMLTreeGetChildThatHasTextNode(XmlTree* tree, bool recursive) {
  FRAMEWRIGHT_REQUIRE(tree != nullptr, "-(tree != 0)", kModule);
  for (XmlTree* child = XmlTreeGetFirstChild(tree); child != nullptr; child = XmlTreeGetNextSibling(child)) {
    // Whitespace has its own node type and does not count as text. When recursive, text deep
    // inside an earlier child is found before text that is a later direct child.
    if (XmlTreeGetType(child) == kXmlNodeText) return child;
    if (recursive) {
      XmlTree* found = XMLTreeGetChildThatHasTextNode(child, true);
      if (found != nullptr) return found;
    }
  }
  return nullptr;
}

XmlTree* XMLTreeGetChildWithAttributeKeyAndValue(XmlTree* tree, const char* key, const char* value,
                                                 bool recursive) {
  FRAMEWRIGHT_REQUIRE(tree != nullptr, "-(tree != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(key != nullptr, "-(key != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(value != nullptr, "-(value != 0)", kModule);
  return FindWithAttribute(tree, nullptr, key, value, recursive);
}

XmlTree* XMLTreeGetChildWithNameAndAttributeKeyAndValue(XmlTree* tree, const char* name, const char* key,
                                                        const char* value, bool recursive) {
  FRAMEWRIGHT_REQUIRE(tree != nullptr, "-(tree != 0)", kModule);
  // The shared walk reads a null name as "any element", so without this check a null here would
  // silently widen the search.
  FRAMEWRIGHT_REQUIRE(name != nullptr, "-(name != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(key != nullptr, "-(key != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(value != nullptr, "-(value != 0)", kModule);
  return FindWithAttribute(tree, name, key, value, recursive);
}
