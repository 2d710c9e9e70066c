// Every precondition stops the program with its report and an abort.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "XIBWindow.h"
#include "XMLTree.h"
#include "XMLTreeSetters.h"
#include "XmlNodeTree.h"

namespace {

// One broken precondition: the report expected and the call that must cause it.
struct Case {
  // The condition as the report words it: rows for XIBWindow have the form (long)( ... ), those
  // for the other two modules -( ... ).
  const char* text;
  const char* function;
  const char* module;
  // Held back as a function so that it runs, and aborts, inside the child process of the death
  // test. The trees it builds die with that process, so nothing here releases them.
  std::function<void()> call;
};

// The document node holds r, which holds e with attribute a and text t, and o after it.
XmlTree* Document() { return ParseOrFail("<r><e a=\"1\">t</e><o class=\"IBHIWindowTemplate\"/></r>"); }
// The first child of the document is r, and the first child of r is e.
XmlTree* Element() { return XmlTreeGetChildAt(XmlTreeGetChildAt(Document(), 0), 0); }
XmlTree* Text() { return XmlTreeGetChildAt(Element(), 0); }
// A tree without a parent, the one thing the parent checks need; `info` may be null to leave out
// the record.
XmlTree* Leaf(int type, const XmlElementInfo* info) { return XmlTreeCreate(type, "x", info); }

// The reports quote these conditions in full, spaces included, so a change of wording in the
// report must be made here too.
const char kText[] = "-(CFXMLNodeGetTypeCode( CFXMLTreeGetNode( tree ) ) == kCFXMLNodeTypeText)";
const char kElement[] = "-(CFXMLNodeGetTypeCode( oldNode ) == kCFXMLNodeTypeElement)";

}  // namespace

// Many rows pass several bad arguments at once, which pins the order of the checks: with tree, key
// and value all null the report must name the tree, and with a real tree it must name the key.
// Moving one check before another therefore breaks a row, even when each check still works.
TEST(AssertionReportDeathTest, EveryPreconditionReportsConditionFunctionModuleAndLine) {
  const Case cases[] = {
      {"-(tree != 0)", "XMLTreeGetChildThatHasTextNode", "XMLTree",
       [] { XMLTreeGetChildThatHasTextNode(nullptr, true); }},
      {"-(tree != 0)", "XMLTreeGetChildWithAttributeKeyAndValue", "XMLTree",
       [] { XMLTreeGetChildWithAttributeKeyAndValue(nullptr, nullptr, nullptr, false); }},
      {"-(key != 0)", "XMLTreeGetChildWithAttributeKeyAndValue", "XMLTree",
       [] { XMLTreeGetChildWithAttributeKeyAndValue(Document(), nullptr, nullptr, false); }},
      {"-(value != 0)", "XMLTreeGetChildWithAttributeKeyAndValue", "XMLTree",
       [] { XMLTreeGetChildWithAttributeKeyAndValue(Document(), "a", nullptr, false); }},
      {"-(tree != 0)", "XMLTreeGetChildWithNameAndAttributeKeyAndValue", "XMLTree",
       [] { XMLTreeGetChildWithNameAndAttributeKeyAndValue(nullptr, nullptr, nullptr, nullptr, true); }},
      {"-(name != 0)", "XMLTreeGetChildWithNameAndAttributeKeyAndValue", "XMLTree",
       [] { XMLTreeGetChildWithNameAndAttributeKeyAndValue(Document(), nullptr, nullptr, nullptr, true); }},
      {"-(key != 0)", "XMLTreeGetChildWithNameAndAttributeKeyAndValue", "XMLTree",
       [] { XMLTreeGetChildWithNameAndAttributeKeyAndValue(Document(), "e", nullptr, nullptr, true); }},
      {"-(value != 0)", "XMLTreeGetChildWithNameAndAttributeKeyAndValue", "XMLTree",
       [] { XMLTreeGetChildWithNameAndAttributeKeyAndValue(Document(), "e", "a", nullptr, true); }},

      {"-(tree != 0)", "XMLTreeSetTextNodeString", "XMLTreeSetters",
       [] { XMLTreeSetTextNodeString(nullptr, nullptr); }},
      {"-(newText != 0)", "XMLTreeSetTextNodeString", "XMLTreeSetters",
       [] { XMLTreeSetTextNodeString(Element(), nullptr); }},
      {kText, "XMLTreeSetTextNodeString", "XMLTreeSetters",
       [] { XMLTreeSetTextNodeString(Element(), "new"); }},
      {"-(parent != 0)", "XMLTreeSetTextNodeString", "XMLTreeSetters",
       [] { XMLTreeSetTextNodeString(Leaf(kXmlNodeText, nullptr), "new"); }},
      {"-(tree != 0)", "XMLTreeSetElementNodeAttributeValue", "XMLTreeSetters",
       [] { XMLTreeSetElementNodeAttributeValue(nullptr, nullptr, nullptr); }},
      {"-(key != 0)", "XMLTreeSetElementNodeAttributeValue", "XMLTreeSetters",
       [] { XMLTreeSetElementNodeAttributeValue(Text(), nullptr, nullptr); }},
      {"-(newValue != 0)", "XMLTreeSetElementNodeAttributeValue", "XMLTreeSetters",
       [] { XMLTreeSetElementNodeAttributeValue(Text(), "a", nullptr); }},
      {kElement, "XMLTreeSetElementNodeAttributeValue", "XMLTreeSetters",
       [] { XMLTreeSetElementNodeAttributeValue(Text(), "a", "2"); }},
      {"-(oldElementInfo->attributes != 0)", "XMLTreeSetElementNodeAttributeValue", "XMLTreeSetters",
       [] { XMLTreeSetElementNodeAttributeValue(Leaf(kXmlNodeElement, nullptr), "a", "2"); }},
      {"-(oldElementInfo->attributes != 0)", "XMLTreeSetElementNodeAttributeValue", "XMLTreeSetters",
       [] {
         // A record whose dictionary is absent must fail just as the row before it does, where the
         // element has no record at all.
         XmlElementInfo noDictionary;
         XMLTreeSetElementNodeAttributeValue(Leaf(kXmlNodeElement, &noDictionary), "a", "2");
       }},
      {"-(parent != 0)", "XMLTreeSetElementNodeAttributeValue", "XMLTreeSetters",
       [] {
         // With a dictionary that holds the key, the type and dictionary checks pass and only the
         // missing parent is left to fail. The local array is enough because XmlTreeCreate copies
         // the record and its list.
         const XmlAttribute a[] = {{"a", "1"}};
         XmlElementInfo info;
         info.hasAttributes = true;
         info.attributeCount = 1;
         info.attributes = a;
         XMLTreeSetElementNodeAttributeValue(Leaf(kXmlNodeElement, &info), "a", "2");
       }},

      {"(long)( tree )", "GetXIBFirstDescendantWindowTemplate", "XIBWindow",
       [] { GetXIBFirstDescendantWindowTemplate(nullptr); }},
      {"(long)( windowTree )", "GetXIBWindowTitle", "XIBWindow", [] { GetXIBWindowTitle(nullptr); }},
      {"(long)( windowTree )", "GetXIBWindowRectAsString", "XIBWindow",
       [] { GetXIBWindowRectAsString(nullptr); }},
      {"(long)( windowTree )", "SetXIBWindowAttribute", "XIBWindow",
       [] { SetXIBWindowAttribute(nullptr, nullptr, nullptr); }},
      {"(long)( windowTree )", "SetXIBWindowTitle", "XIBWindow", [] { SetXIBWindowTitle(nullptr, nullptr); }},
      {"(long)( newTitle )", "SetXIBWindowTitle", "XIBWindow", [] { SetXIBWindowTitle(Element(), nullptr); }},
      {"(long)( windowTree )", "SetXIBWindowRectAsString", "XIBWindow",
       [] { SetXIBWindowRectAsString(nullptr, nullptr); }},
      {"(long)( newString )", "SetXIBWindowRectAsString", "XIBWindow",
       [] { SetXIBWindowRectAsString(Element(), nullptr); }},
      {"(long)( windowTree )", "GetXIBWindowAttribute", "XIBWindow",
       [] { GetXIBWindowAttribute(nullptr, nullptr); }},
      {"(long)( attributeName )", "GetXIBWindowAttribute", "XIBWindow",
       [] { GetXIBWindowAttribute(Element(), nullptr); }},
  };
  // An abort ends its process, so each row gets a child of its own and the loop carries on to the
  // next.
  for (const Case& c : cases) {
    // The condition holds parentheses and other characters with a meaning in patterns, so it goes
    // through LiteralPattern first. The anchors at both ends leave no room for other output on the
    // error stream, while the line number may be any digits, so that edits to the checked sources
    // do not break the rows.
    std::string pattern = "^Assertion failed: " + LiteralPattern(c.text) + ", function " + c.function +
                          ", module " + c.module + ", line [0-9]+\n$";
    // The process has to die by SIGABRT; a plain exit with an error status would fail the row even
    // with the right report.
    EXPECT_EXIT(c.call(), testing::KilledBySignal(SIGABRT), pattern) << c.function << " " << c.text;
  }
}
