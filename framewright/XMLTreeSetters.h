// XMLTreeSetters: changing a text node or an element's attribute by putting a
// new node in the old one's place.
//
// The given tree must sit inside a parent; it is freed, and the returned tree,
// now in the same place among the parent's children, belongs to the parent.
#pragma once

#include "XmlNodeTree.h"

// A text tree holding `newText` in place of `textTree`.
XmlTree* XMLTreeSetTextNodeString(XmlTree* textTree, const char* newText);

// An element tree like `elementTree` but with attribute `key` set to `newValue`,
// holding elementTree's children in order. When the element has no attribute `key`,
// prints "XMLTreeSetElementNodeAttributeValue(): key not present", changes nothing
// and gives null.
XmlTree* XMLTreeSetElementNodeAttributeValue(XmlTree* elementTree, const char* key, const char* newValue);
