// XmlNodeTree: the XML tree the framewright routines work on.
//
// A tree holds one node and an ordered list of child trees; every child knows
// its parent. A node has a type code, a string (element name, text, comment
// text, instruction target or document type name) and, for elements, an
// element-info record. Strings are UTF-8. Trees are created with new and
// freed by XmlTreeRelease; a tree inside a parent belongs to that parent.
#pragma once

#include <memory>
#include <string>
#include <vector>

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
  std::string name;
  std::string value;
};

// Elements are few and have few attributes, so the dictionary is a flat list with
// at most one entry per name, looked up through XmlAttributeGet and XmlAttributeSet.
struct XmlElementInfo {
  bool hasAttributes = false;  // the dictionary may be absent
  std::vector<XmlAttribute> attributes;
  bool hasAttributeOrder = false;  // so may the list of names in document order
  std::vector<std::string> attributeOrder;
  bool isEmpty = false;  // written as one self-closing tag
};

// Only elements carry an info record, so the other nodes stay small.
struct XmlNode {
  int type = 0;
  bool hasString = false;
  std::string string;
  std::unique_ptr<XmlElementInfo> elementInfo;
};

struct XmlTree {
  XmlNode node;
  XmlTree* parent = nullptr;
  std::vector<XmlTree*> children;
};

// A node of `type`; a null `string` or `info` makes a node without one (info is copied).
XmlNode XmlNodeMake(int type, const char* string, const XmlElementInfo* info);

// The node's string, or null when it has none. Valid while the node is unchanged.
const char* XmlNodeGetString(const XmlNode& node);

// The element-info record of an element node, or null.
const XmlElementInfo* XmlNodeGetElementInfo(const XmlNode& node);

// The value of attribute `name`, or null when the dictionary is absent or lacks it.
const char* XmlAttributeGet(const XmlElementInfo& info, const char* name);

// Gives the dictionary an entry `name` = `value`, replacing any value it had.
void XmlAttributeSet(XmlElementInfo& info, const char* name, const char* value);

// A new tree without parent or children holding `node`.
XmlTree* XmlTreeCreate(XmlNode node);

int XmlTreeGetChildCount(const XmlTree* tree);

// Null when `index` is out of range.
XmlTree* XmlTreeGetChildAt(const XmlTree* tree, int index);

// Adds `child` as the last child of `parent`, taking it out of any parent it had.
void XmlTreeAppendChild(XmlTree* parent, XmlTree* child);

// Puts `newTree` directly after `sibling` among the children of sibling's parent.
// False, and nothing changes, when `sibling` has no parent or newTree is sibling itself.
bool XmlTreeInsertAfter(XmlTree* sibling, XmlTree* newTree);

// Takes `tree` out of its parent's children; the caller then owns it.
void XmlTreeDetach(XmlTree* tree);

// Detaches `tree` and frees it with its whole subtree. Null does nothing.
void XmlTreeRelease(XmlTree* tree);
