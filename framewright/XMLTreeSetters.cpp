#include "XMLTreeSetters.h"

#include <vector>

#include "AssertionReport.h"
#include "Console.h"

namespace {

const char kModule[] = "XMLTreeSetters";

// Puts `newTree` where `oldTree` stood and frees oldTree with what is left under it.
void ReplaceTree(XmlTree* oldTree, XmlTree* newTree) {
  XmlTreeInsertAfter(oldTree, newTree);
  XmlTreeRelease(oldTree);
}

}  // namespace

XmlTree* XMLTreeSetTextNodeString(XmlTree* textTree, const char* newText) {
  FRAMEWRIGHT_REQUIRE(textTree != nullptr, "-(tree != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(newText != nullptr, "-(newText != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(textTree->node.type == kXmlNodeText,
                      "-(CFXMLNodeGetTypeCode( CFXMLTreeGetNode( tree ) ) == kCFXMLNodeTypeText)", kModule);
  // Without a parent there is no place to put the new tree in.
  FRAMEWRIGHT_REQUIRE(textTree->parent != nullptr, "-(parent != 0)", kModule);
  XmlTree* newTree = XmlTreeCreate(XmlNodeMake(kXmlNodeText, newText, nullptr));
  ReplaceTree(textTree, newTree);
  return newTree;
}

XmlTree* XMLTreeSetElementNodeAttributeValue(XmlTree* elementTree, const char* key, const char* newValue) {
  FRAMEWRIGHT_REQUIRE(elementTree != nullptr, "-(tree != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(key != nullptr, "-(key != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(newValue != nullptr, "-(newValue != 0)", kModule);
  const XmlNode& oldNode = elementTree->node;
  FRAMEWRIGHT_REQUIRE(oldNode.type == kXmlNodeElement,
                      "-(CFXMLNodeGetTypeCode( oldNode ) == kCFXMLNodeTypeElement)", kModule);
  const XmlElementInfo* oldElementInfo = XmlNodeGetElementInfo(oldNode);
  FRAMEWRIGHT_REQUIRE(oldElementInfo != nullptr && oldElementInfo->hasAttributes,
                      "-(oldElementInfo->attributes != 0)", kModule);

  if (XmlAttributeGet(*oldElementInfo, key) == nullptr) {
    ConsolePrint("XMLTreeSetElementNodeAttributeValue(): key not present");
    ConsoleNewline();
    return nullptr;
  }
  // Without a parent there is no place to put the new tree in.
  FRAMEWRIGHT_REQUIRE(elementTree->parent != nullptr, "-(parent != 0)", kModule);
  XmlElementInfo newInfo = *oldElementInfo;  // same order and empty flag
  XmlAttributeSet(newInfo, key, newValue);
  XmlTree* newTree = XmlTreeCreate(XmlNodeMake(kXmlNodeElement, XmlNodeGetString(oldNode), &newInfo));

  // Taken from the back so each detach is cheap, then appended in document order.
  std::vector<XmlTree*> moved;
  for (int i = XmlTreeGetChildCount(elementTree) - 1; i >= 0; --i) {
    XmlTree* child = XmlTreeGetChildAt(elementTree, i);
    XmlTreeDetach(child);
    moved.push_back(child);
  }
  for (auto child = moved.rbegin(); child != moved.rend(); ++child) XmlTreeAppendChild(newTree, *child);

  ReplaceTree(elementTree, newTree);
  return newTree;
}
