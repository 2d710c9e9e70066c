// XIBWindow: the first window template of an Interface Builder document and
// its frame rectangle, title and integer attributes, read and changed in the
// tree. Problems in the document are reported with one line naming the
// accessor; results of the getters belong to the document.
#pragma once

#include "XmlNodeTree.h"

// The first "object" element with class "IBHIWindowTemplate" anywhere below `document`.
XmlTree* GetXIBFirstDescendantWindowTemplate(XmlTree* document);

const char* GetXIBWindowRectAsString(XmlTree* windowTree);
void SetXIBWindowRectAsString(XmlTree* windowTree, const char* newString);

const char* GetXIBWindowTitle(XmlTree* windowTree);
void SetXIBWindowTitle(XmlTree* windowTree, const char* newTitle);

// The "value" of the direct child "integer" element whose "key" is `attributeName`.
const char* GetXIBWindowAttribute(XmlTree* windowTree, const char* attributeName);
// Sets "value" on the direct child element whose "key" is `attributeName`, whatever its name.
void SetXIBWindowAttribute(XmlTree* windowTree, const char* attributeName, const char* newValue);
