#include "XMLTree.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "AssertionReport.h"
#include "Console.h"
#include "XmlParse.h"

namespace {

const char kModule[] = "XMLTree";

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Two spaces, then up to the next multiple of 16 (a full 16 on a multiple), then the label.
void PrintLabelled(const XmlNode& node, const char* label) {
  PrintCFString(XmlNodeGetString(node));
  ConsolePrint("  ");
  ConsolePadToColumn((ConsoleColumn() / 16 + 1) * 16);
  ConsolePrint(label);
}

void PrintElement(const XmlNode& node) {
  SetTermForeColour(4);
  PrintCFString(XmlNodeGetString(node));
  SetTermForeColour(0);
  const XmlElementInfo* info = XmlNodeGetElementInfo(node);
  if (info == nullptr) return;
  if (info->hasAttributeOrder) {
    for (const std::string& name : info->attributeOrder) {
      ConsolePrint("  ");
      SetTermForeColour(1);
      PrintCFString(name.c_str());
      SetTermForeColour(6);
      ConsolePrint(" = ");
      SetTermForeColour(0);
      PrintCFString(XmlAttributeGet(*info, name.c_str()));
    }
  }
  if (info->isEmpty) {
    ConsolePadToColumn(75);
    ConsolePrint(".");
  }
}

bool AttributeMatches(const XmlNode& node, const char* key, const char* value) {
  const XmlElementInfo* info = XmlNodeGetElementInfo(node);
  if (node.type != kXmlNodeElement || info == nullptr) return false;
  const char* found = XmlAttributeGet(*info, key);
  return found != nullptr && std::strcmp(found, value) == 0;
}

XmlTree* FindWithAttribute(XmlTree* tree, const char* name, const char* key, const char* value,
                           bool recursive) {
  for (XmlTree* child : tree->children) {
    const char* childName = XmlNodeGetString(child->node);
    if (AttributeMatches(child->node, key, value) &&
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

void SetTermForeColour(int colour) { ConsolePrint("\x1b[" + std::to_string(30 + colour) + "m"); }

size_t PrintPieceEnd(std::string_view text, size_t start) {
  size_t end = start;
  int characters = 0;
  while (end < text.size()) {
    if (!IsContinuationByte(static_cast<unsigned char>(text[end]))) {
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
  if (document == nullptr && !readFailed) {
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
  const XmlNode& node = tree->node;
  if (node.type != kXmlNodeWhitespace) {
    for (int i = 0; i < indent; ++i) ConsolePrintChar(' ');
  }
  switch (node.type) {
    case kXmlNodeElement:
      PrintElement(node);
      break;
    case kXmlNodeText:
      SetTermForeColour(2);
      PrintCFString(XmlNodeGetString(node));
      SetTermForeColour(0);
      break;
    case kXmlNodeWhitespace:
      break;
    case kXmlNodeInstruction:
      PrintLabelled(node, "[processing instruction]");
      break;
    case kXmlNodeEntity:
      PrintLabelled(node, "[entity]");
      break;
    case kXmlNodeDocument:
      PrintLabelled(node, "[document]");
      break;
    default:
      PrintLabelled(node, "[?]");
      break;
  }
  if (node.type != kXmlNodeWhitespace) ConsoleNewline();
  for (const XmlTree* child : tree->children) PrettyPrintXMLTree(child, indent + 4);
}

XmlTree* XMLTreeGetChildThatHasTextNode(XmlTree* tree, bool recursive) {
  FRAMEWRIGHT_REQUIRE(tree != nullptr, "-(tree != 0)", kModule);
  for (XmlTree* child : tree->children) {
    if (child->node.type == kXmlNodeText) return child;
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
  FRAMEWRIGHT_REQUIRE(name != nullptr, "-(name != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(key != nullptr, "-(key != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(value != nullptr, "-(value != 0)", kModule);
  return FindWithAttribute(tree, name, key, value, recursive);
}
