#include "XmlNodeTree.h"

#include <algorithm>
#include <utility>

XmlNode XmlNodeMake(int type, const char* string, const XmlElementInfo* info) {
  XmlNode node;
  node.type = type;
  if (string != nullptr) {
    node.hasString = true;
    node.string = string;
  }
  if (info != nullptr) node.elementInfo = std::make_unique<XmlElementInfo>(*info);
  return node;
}

const char* XmlNodeGetString(const XmlNode& node) { return node.hasString ? node.string.c_str() : nullptr; }

const XmlElementInfo* XmlNodeGetElementInfo(const XmlNode& node) { return node.elementInfo.get(); }

const char* XmlAttributeGet(const XmlElementInfo& info, const char* name) {
  if (!info.hasAttributes) return nullptr;
  for (const XmlAttribute& attribute : info.attributes) {
    if (attribute.name == name) return attribute.value.c_str();
  }
  return nullptr;
}

void XmlAttributeSet(XmlElementInfo& info, const char* name, const char* value) {
  info.hasAttributes = true;
  for (XmlAttribute& attribute : info.attributes) {
    if (attribute.name == name) {
      attribute.value = value;
      return;
    }
  }
  info.attributes.push_back(XmlAttribute{name, value});
}

XmlTree* XmlTreeCreate(XmlNode node) {
  XmlTree* tree = new XmlTree;
  tree->node = std::move(node);
  return tree;
}

int XmlTreeGetChildCount(const XmlTree* tree) { return static_cast<int>(tree->children.size()); }

XmlTree* XmlTreeGetChildAt(const XmlTree* tree, int index) {
  if (index < 0 || index >= XmlTreeGetChildCount(tree)) return nullptr;
  return tree->children[static_cast<size_t>(index)];
}

void XmlTreeDetach(XmlTree* tree) {
  XmlTree* parent = tree->parent;
  if (parent == nullptr) return;
  // From the back: moving children one by one takes the last one each time.
  auto found = std::find(parent->children.rbegin(), parent->children.rend(), tree);
  if (found != parent->children.rend()) parent->children.erase(std::next(found).base());
  tree->parent = nullptr;
}

void XmlTreeAppendChild(XmlTree* parent, XmlTree* child) {
  XmlTreeDetach(child);
  parent->children.push_back(child);
  child->parent = parent;
}

bool XmlTreeInsertAfter(XmlTree* sibling, XmlTree* newTree) {
  XmlTree* parent = sibling->parent;
  if (parent == nullptr || newTree == sibling) return false;
  XmlTreeDetach(newTree);
  auto at = std::find(parent->children.begin(), parent->children.end(), sibling);
  parent->children.insert(at + 1, newTree);
  newTree->parent = parent;
  return true;
}

void XmlTreeRelease(XmlTree* tree) {
  if (tree == nullptr) return;
  XmlTreeDetach(tree);
  // Without recursion, so no shape of tree can exhaust the stack.
  std::vector<XmlTree*> pending{tree};
  while (!pending.empty()) {
    XmlTree* next = pending.back();
    pending.pop_back();
    pending.insert(pending.end(), next->children.begin(), next->children.end());
    delete next;
  }
}
