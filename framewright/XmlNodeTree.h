// XmlNodeTree: the XML tree the framewright routines work on.
//
// A tree holds one node and an ordered list of child trees; every child knows
// its parent. A node has a type code, a string (element name, text, comment
// text, instruction target or document type name) and, for elements, an
// element-info record. Strings are UTF-8. Trees are made by XmlTreeCreate and
// freed by XmlTreeRelease; a tree inside a parent belongs to that parent.
//
// Documents run to millions of nodes, so a node is a 32-byte record in one
// table shared by all trees: its links are record numbers, a string of up to 7
// bytes sits in the record, and an element's attributes share one allocation
// with their strings. A tree's address stays the same for its whole life.
#pragma once

#include <cstddef>

// Node type codes.
constexpr int kXmlNodeDocument = 1;
constexpr int kXmlNodeElement = 2;
constexpr int kXmlNodeInstruction = 4;
constexpr int kXmlNodeComment = 5;
constexpr int kXmlNodeText = 6;
constexpr int kXmlNodeCData = 7;
constexpr int kXmlNodeEntity = 9;
constexpr int kXmlNodeDocumentType = 11;
constexpr int kXmlNodeWhitespace = 12;

struct XmlAttribute {
  const char* name;   // never null
  const char* value;  // null: named in the attribute order but missing from the dictionary
};

// The attribute dictionary and the attribute order are one list: the order is
// the names in list order, the dictionary each name with its value. An element's
// names differ from one another, so reading them in order needs no lookups.
struct XmlElementInfo {
  bool hasAttributes = false;      // the dictionary may be absent
  bool hasAttributeOrder = false;  // so may the list of names in document order
  bool isEmpty = false;            // written as one self-closing tag
  int attributeCount = 0;
  const XmlAttribute* attributes = nullptr;
};

struct XmlTree;

// A new tree without parent or children: a node of `type` (a code below 256) with
// copies of `string` and `info`; a null string or info makes a node without one.
XmlTree* XmlTreeCreate(int type, const char* string, const XmlElementInfo* info);

// An element as XmlTreeCreate makes it from an info record with dictionary and order
// whose list is `namesAndValues`: name, value, name, value... up to a null name.
XmlTree* XmlTreeCreateElement(const char* name, const char* const* namesAndValues, bool isEmpty);

int XmlTreeGetType(const XmlTree* tree);

// The node's string, or null when it has none. Valid while the tree lives.
const char* XmlTreeGetString(const XmlTree* tree);

// The element-info record of an element node, or null. Valid while the tree lives.
const XmlElementInfo* XmlTreeGetElementInfo(const XmlTree* tree);

// Changes the empty flag of a node that has an element-info record.
void XmlTreeSetElementEmpty(XmlTree* tree, bool isEmpty);

// Index of the first attribute named `name` in the list, or -1.
int XmlAttributeFind(const XmlElementInfo& info, const char* name);

// The value of attribute `name`, or null when the dictionary is absent or lacks it.
const char* XmlAttributeGet(const XmlElementInfo& info, const char* name);

// Null for a tree without parent, children or next sibling.
XmlTree* XmlTreeGetParent(const XmlTree* tree);
XmlTree* XmlTreeGetFirstChild(const XmlTree* tree);
XmlTree* XmlTreeGetNextSibling(const XmlTree* tree);

// Both walk the children from the first.
int XmlTreeGetChildCount(const XmlTree* tree);
// Null when `index` is out of range.
XmlTree* XmlTreeGetChildAt(const XmlTree* tree, int index);

// Adds `child` as the last child of `parent`, taking it out of any parent it had.
void XmlTreeAppendChild(XmlTree* parent, XmlTree* child);

// Puts `newTree` directly after `sibling` among the children of sibling's parent.
// False, and nothing changes, when `sibling` has no parent or newTree is sibling itself.
bool XmlTreeInsertAfter(XmlTree* sibling, XmlTree* newTree);

// Takes `tree` out of its parent's children; the caller then owns it. Walks the
// siblings before it.
void XmlTreeDetach(XmlTree* tree);

// Detaches `tree` and frees it with its whole subtree. Null does nothing.
void XmlTreeRelease(XmlTree* tree);

// Trees made and not yet freed, all documents together; lets tests see that nothing leaks.
size_t XmlTreeCountLive();
