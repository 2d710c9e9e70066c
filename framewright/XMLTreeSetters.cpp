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
  FRAMEWRIGHT_REQUIRE(XmlTreeGetType(textTree) == kXmlNodeText,
                      "-(CFXMLNodeGetTypeCode( CFXMLTreeGetNode( tree ) ) == kCFXMLNodeTypeText)", kModule);
  // Without a parent there is no place to put the new tree in.
  FRAMEWRIGHT_REQUIRE(XmlTreeGetParent(textTree) != nullptr, "-(parent != 0)", kModule);
  XmlTree* newTree = XmlTreeCreate(kXmlNodeText, newText, nullptr);
  ReplaceTree(textTree, newTree);
  return newTree;
}

XmlTree* XMLTreeSetElementNodeAttributeValue(XmlTree* elementTree, const char* key, const char* newValue) {
  FRAMEWRIGHT_REQUIRE(elementTree != nullptr, "-(tree != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(key != nullptr, "-(key != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(newValue != nullptr, "-(newValue != 0)", kModule);
  FRAMEWRIGHT_REQUIRE(XmlTreeGetType(elementTree) == kXmlNodeElement,
                      "-(CFXMLNodeGetTypeCode( oldNode ) == kCFXMLNodeTypeElement)", kModule);
  const XmlElementInfo* oldElementInfo = XmlTreeGetElementInfo(elementTree);
  FRAMEWRIGHT_REQUIRE(oldElementInfo != nullptr && oldElementInfo->hasAttributes,
                      "-(oldElementInfo->attributes != 0)", kModule);

  if (XmlAttributeGet(*oldElementInfo, key) == nullptr) {
    ConsolePrint("XMLTreeSetElementNodeAttributeValue(): key not present");
    ConsoleNewline();
    return nullptr;
  }
  // Without a parent there is no place to put the new tree in.
  FRAMEWRIGHT_REQUIRE(XmlTreeGetParent(elementTree) != nullptr, "-(parent != 0)", kModule);
  // The same list with one value changed: the order and the empty flag stay.
  std::vector<XmlAttribute> attributes(oldElementInfo->attributes,
                                       oldElementInfo->attributes + oldElementInfo->attributeCount);
  attributes[static_cast<size_t>(XmlAttributeFind(*oldElementInfo, key))].value = newValue;
  XmlElementInfo newInfo = *oldElementInfo;
  newInfo.attributes = attributes.data();
  XmlTree* newTree = XmlTreeCreate(kXmlNodeElement, XmlTreeGetString(elementTree), &newInfo);

  // The first child each time, which is cheap to take out, keeps document order.
  while (XmlTree* child = XmlTreeGetFirstChild(elementTree)) XmlTreeAppendChild(newTree, child);

  ReplaceTree(elementTree, newTree);
  return newTree;
}
