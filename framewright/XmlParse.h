// XmlParse: builds an XmlNodeTree from XML bytes with expat.
//
// The root is a document node (type 1, empty string). Character data between
// two other events becomes one node: whitespace only (type 12) or text
// (type 6) with entity references and CDATA sections resolved into it. The
// XML declaration and every processing instruction become type-4 nodes named
// by their target, comments type 5, the document type one type-11 node named
// by the root element it declares (nothing inside it makes nodes). External
// entities are never loaded.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "XmlNodeTree.h"

// Far deeper than any Interface Builder document; deeper ones are refused so
// that the recursive printer and searches never run out of stack.
constexpr int kXmlMaxElementDepth = 1000;

struct XmlParseError {
  std::string description;
  long line = 0;    // from 1
  long column = 0;  // from 1, in characters
};

// The document tree, or null with `error` filled in.
XmlTree* XmlParseDocument(const char* bytes, size_t length, XmlParseError& error);

// The same for the rest of `file`, parsed while it is read so that the bytes are
// never held whole. When reading fails, gives null with `readFailed` set.
XmlTree* XmlParseFile(std::FILE* file, XmlParseError& error, bool& readFailed);
