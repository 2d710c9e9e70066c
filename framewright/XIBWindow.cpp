/*
 * Reads and changes a window template through the tree searches and the node-replacing setters.
 * The rectangle and title are the text inside a "string" child, while attributes are the "value"
 * of a keyed child. A setter frees the node it replaces, so a string got earlier from a getter
 * must not be used after it. Null trees abort, whereas parts missing from the document print a
 * line and yield null or leave the tree unchanged.
 */
#include "XIBWindow.h"

#include "AssertionReport.h"
#include "Console.h"
#include "XMLTree.h"
#include "XMLTreeSetters.h"

namespace {

const char kModule[] = "XIBWindow";

void PrintLine(const char* message) {
  ConsolePrint(message);
  ConsoleNewline();
}

// The text tree of the direct child "string" element with the given "key", or null
// after printing the message that fits.
XmlTree* FindStringText(XmlTree* windowTree, const char* key, const char* noElementMessage,
                        const char* noTextMessage) {
  // Direct children only, so a "title" key inside a nested object is not taken for the window's
  // own.
  XmlTree* element = XMLTreeGetChildWithNameAndAttributeKeyAndValue(windowTree, "string", "key", key, false);
  if (element == nullptr) {
    PrintLine(noElementMessage);
    return nullptr;
  }
  // Only an existing text node is found. An empty element therefore ends in noTextMessage, and the
  // setters do not create text for it.
  XmlTree* text = XMLTreeGetChildThatHasTextNode(element, false);
  if (text == nullptr) PrintLine(noTextMessage);
  return text;
}

// Null passes through without a second message, since FindStringText has already printed one.
// Otherwise the string lives in the node and goes when the node is freed.
const char* TextOf(const XmlTree* text) { return text == nullptr ? nullptr : XmlTreeGetString(text); }

// The old text node is freed and its replacement is not handed back, so callers must search again
// to reach the new text.
void ReplaceText(XmlTree* text, const char* newText) {
  if (text != nullptr) XMLTreeSetTextNodeString(text, newText);
}

}  // namespace

XmlTree* GetXIBFirstDescendantWindowTemplate(XmlTree* document) {
  FRAMEWRIGHT_REQUIRE(document != nullptr, "(long)( tree )", kModule);
  // The recursive search tests a node before its descendants, so the first match in document order
  // wins.
  XmlTree* window =
      XMLTreeGetChildWithNameAndAttributeKeyAndValue(document, "object", "class", "IBHIWindowTemplate", true);
  if (window == nullptr) PrintLine("GetXIBFirstDescendantWindowTemplate(): no window template");
  return window;
}

const char* GetXIBWindowRectAsString(XmlTree* windowTree) {
  FRAMEWRIGHT_REQUIRE(windowTree != nullptr, "(long)( windowTree )", kModule);
  return TextOf(FindStringText(windowTree, "windowRectAsNSRect",
                               "GetXIBWindowRectAsString(): no rect element",
                               "GetXIBWindowRectAsString(): no XML text element"));
}

void SetXIBWindowRectAsString(XmlTree* windowTree, const char* newString) {
  FRAMEWRIGHT_REQUIRE(windowTree != nullptr, "(long)( windowTree )", kModule);
  // Checked before the search, so a null string aborts even when the document has no such element.
  FRAMEWRIGHT_REQUIRE(newString != nullptr, "(long)( newString )", kModule);
  ReplaceText(FindStringText(windowTree, "windowRectAsNSRect", "SetXIBWindowRectAsString(): no rect element",
                             "SetXIBWindowRectAsString(): no XML text element"),
              newString);
}

const char* GetXIBWindowTitle(XmlTree* windowTree) {
  FRAMEWRIGHT_REQUIRE(windowTree != nullptr, "(long)( windowTree )", kModule);
  return TextOf(FindStringText(windowTree, "title", "GetXIBWindowTitle(): no title element",
                               "GetXIBWindowTitle(): no XML text element"));
}

void SetXIBWindowTitle(XmlTree* windowTree, const char* newTitle) {
  FRAMEWRIGHT_REQUIRE(windowTree != nullptr, "(long)( windowTree )", kModule);
  FRAMEWRIGHT_REQUIRE(newTitle != nullptr, "(long)( newTitle )", kModule);
  ReplaceText(FindStringText(windowTree, "title", "SetXIBWindowTitle(): no title element",
                             "SetXIBWindowTitle(): no XML text element"),
              newTitle);
}

const char* GetXIBWindowAttribute(XmlTree* windowTree, const char* attributeName) {
  FRAMEWRIGHT_REQUIRE(windowTree != nullptr, "(long)( windowTree )", kModule);
  FRAMEWRIGHT_REQUIRE(attributeName != nullptr, "(long)( attributeName )", kModule);
  XmlTree* element =
      XMLTreeGetChildWithNameAndAttributeKeyAndValue(windowTree, "integer", "key", attributeName, false);
  if (element == nullptr) {
    PrintLine("GetXIBWindowAttribute(): no child");
    return nullptr;
  }
  const XmlElementInfo* info = XmlTreeGetElementInfo(element);
  if (info == nullptr || !info->hasAttributes) {
    PrintLine("GetXIBWindowAttribute(): no dict");
    return nullptr;
  }
  // Null without a printed line when the element has no "value".
  return XmlAttributeGet(*info, "value");
}

void SetXIBWindowAttribute(XmlTree* windowTree, const char* attributeName, const char* newValue) {
  FRAMEWRIGHT_REQUIRE(windowTree != nullptr, "(long)( windowTree )", kModule);
  // With no element name asked for, the first child with this key is taken, even one that the
  // getter passes over because it is not an "integer". A null attributeName aborts inside this
  // search.
  XmlTree* element = XMLTreeGetChildWithAttributeKeyAndValue(windowTree, "key", attributeName, false);
  if (element == nullptr) {
    PrintLine("SetXIBWindowAttribute(): no child");
    return;
  }
  // Frees `element` and puts a copy with the new value and the same children in its place. If
  // "value" is absent, the callee prints its own line and nothing changes.
  XMLTreeSetElementNodeAttributeValue(element, "value", newValue);
}
