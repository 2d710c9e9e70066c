// XMLTree: loading an XML file into a tree, printing strings and whole trees
// to the console, and the three child searches.
//
// Strings are UTF-8 and may be null. Output goes through the console, whose
// column counts characters (not bytes) and ignores colour escapes.
#pragma once

#include <cstddef>
#include <string_view>

#include "XmlNodeTree.h"

// Longest piece, in characters, that PrintCFString writes and flushes at once.
constexpr int kPrintPieceCharacters = 255;

// Escape, "[", 30 + colour, "m": selects the foreground colour; adds nothing to the column.
void SetTermForeColour(int colour);

// Prints `string` in pieces of at most kPrintPieceCharacters characters, flushing
// after each; a null string prints "[NULL];" and a line break. No line break otherwise.
void PrintCFString(const char* string);

// Byte offset where the piece starting at byte `start` of `text` ends: after at most
// kPrintPieceCharacters characters, never inside a character.
size_t PrintPieceEnd(std::string_view text, size_t start);

// The document tree of the file at `path`, owned by the caller, or null. A file that
// cannot be read gives null silently; a parse error is described on standard error,
// then "CFXMLTreeCreateFromDataWithError() failed" is printed.
XmlTree* CreateCFXMLTreeFromURL(const char* path);

// Every node of `tree` on its own line, `indent` spaces in, children 4 further.
void PrettyPrintXMLTree(const XmlTree* tree, int indent);

// The searches look at the children of `tree` in order and descend into each
// child's subtree only when `recursive`. The result belongs to the document.
XmlTree* XMLTreeGetChildThatHasTextNode(XmlTree* tree, bool recursive);
XmlTree* XMLTreeGetChildWithAttributeKeyAndValue(XmlTree* tree, const char* key, const char* value,
                                                 bool recursive);
XmlTree* XMLTreeGetChildWithNameAndAttributeKeyAndValue(XmlTree* tree, const char* name, const char* key,
                                                        const char* value, bool recursive);
