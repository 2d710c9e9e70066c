// The three child searches and the two setters that replace a node in place.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "XMLTree.h"
#include "XMLTreeSetters.h"
#include "XmlNodeTree.h"

namespace {

// Children's strings joined by "|", to see order at a glance.
std::string ChildStrings(const XmlTree* tree) {
  std::string out;
  // Goes by child count and index, where other tests follow sibling links, so this also checks
  // that the two agree with the expected order.
  for (int i = 0; i < XmlTreeGetChildCount(tree); ++i) {
    if (i > 0) out += "|";
    out += XmlTreeGetString(XmlTreeGetChildAt(tree, i));
  }
  return out;
}

// Turns a search result into something EXPECT_STREQ can compare even when nothing was found. A
// tree that is not null must be an element, since its info is used without a check.
const char* IdOf(const XmlTree* tree) {
  if (tree == nullptr) return "(none)";
  const char* id = XmlAttributeGet(*XmlTreeGetElementInfo(tree), "id");
  return id == nullptr ? "(no id)" : id;
}

// The tree is laid out so that the plain and the recursive search differ: b sits inside a, ahead
// of c with the same k, and e sits inside d, ahead of f with the same class. Text occurs both deep
// inside the first child and directly under the root.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document = ParseOrFail(
        "<r>"
        "<a id=\"a\" k=\"v\"><b id=\"b\" k=\"w\"><t>deep text</t></b></a>"
        "direct text"
        "<c id=\"c\" k=\"w\"/>"
        "<object id=\"d\" class=\"Other\"><object id=\"e\" class=\"Target\"/></object>"
        "<object id=\"f\" class=\"Target\" K=\"w\"/>"
        "</r>");
    // A fatal failure here keeps the test body from running, so the tests can use root without
    // checking it.
    ASSERT_NE(document, nullptr);
    root = XmlTreeGetChildAt(document, 0);
  }
  void TearDown() override { XmlTreeRelease(document); }
  XmlTree* document = nullptr;
  XmlTree* root = nullptr;
};

}  // namespace

// The recursive search finishes one child's whole subtree before it looks at the next child. The
// deep text inside a therefore wins over the direct text at index 1, although it lies further
// down.
TEST_F(SearchTest, TextSearchPrefersADeeperMatchInAnEarlierChildOnlyWhenRecursive) {
  XmlTree* direct = XMLTreeGetChildThatHasTextNode(root, false);
  ASSERT_NE(direct, nullptr);
  EXPECT_STREQ(XmlTreeGetString(direct), "direct text");
  XmlTree* deep = XMLTreeGetChildThatHasTextNode(root, true);
  ASSERT_NE(deep, nullptr);
  EXPECT_STREQ(XmlTreeGetString(deep), "deep text");
  XmlTree* a = XmlTreeGetChildAt(root, 0);
  EXPECT_EQ(XMLTreeGetChildThatHasTextNode(a, false), nullptr);  // only a great-grandchild
  // Starting from a gives the same node as starting from the root.
  EXPECT_EQ(XMLTreeGetChildThatHasTextNode(a, true), deep);
}

TEST_F(SearchTest, AttributeSearchLooksAtDirectChildrenUnlessRecursive) {
  struct Case {
    const char* key;
    const char* value;
    bool recursive;
    // The id of the element that must be found, or "(none)" when the search must return null.
    const char* id;
  };
  // The last two rows are near misses: an empty value must not match just any k, and "t" is the
  // name of an element but not the id of one.
  const Case cases[] = {
      {"k", "w", false, "c"},         {"k", "w", true, "b"},  // inside a, which comes before c
      {"k", "v", false, "a"},         {"class", "Target", false, "f"},
      {"class", "Target", true, "e"}, {"k", "W", true, "(none)"},  // values compare case-sensitively
      {"K", "w", false, "f"},                                      // and so do keys
      {"k", "", true, "(none)"},      {"id", "t", true, "(none)"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(IdOf(XMLTreeGetChildWithAttributeKeyAndValue(root, c.key, c.value, c.recursive)), c.id)
        << c.key << "=" << c.value << (c.recursive ? " recursive" : "");
}

// Uses the same tree with one more condition. For k = "w" the name decides between b and c, and
// asking for "b" without recursion finds nothing although c has the right attribute.
TEST_F(SearchTest, NamedSearchAlsoNeedsTheElementName) {
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    bool recursive;
    const char* id;
  };
  const Case cases[] = {
      {"object", "class", "Target", false, "f"},
      {"object", "class", "Target", true, "e"},
      {"b", "k", "w", false, "(none)"},  // a grandchild
      {"b", "k", "w", true, "b"},
      {"c", "k", "w", true, "c"},
      {"C", "k", "w", true, "(none)"},
      {"object", "class", "Other", true, "d"},
      {"direct text", "k", "w", true, "(none)"},  // a text node is no element
  };
  for (const Case& c : cases)
    EXPECT_STREQ(
        IdOf(XMLTreeGetChildWithNameAndAttributeKeyAndValue(root, c.name, c.key, c.value, c.recursive)), c.id)
        << c.name << " " << c.key << "=" << c.value;
}

// The text stands between an element and a comment, so a replacement put at the front or the end
// would show.
TEST(TextSetter, NewTextTakesTheOldNodesPlace) {
  XmlTree* document = ParseOrFail("<p><x/>old<!--c--><y/></p>");
  ASSERT_NE(document, nullptr);
  XmlTree* p = XmlTreeGetChildAt(document, 0);
  XmlTree* text = XMLTreeGetChildThatHasTextNode(p, false);
  ASSERT_NE(text, nullptr);
  // The setter returns a new node and the old one goes, so text must not be used after this call.
  XmlTree* replaced = XMLTreeSetTextNodeString(text, "new \xc3\xa9");
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(XmlTreeGetParent(replaced), p);
  EXPECT_EQ(XmlTreeGetType(replaced), kXmlNodeText);
  // Element info belongs to elements; the new text node must not have any.
  EXPECT_EQ(XmlTreeGetElementInfo(replaced), nullptr);
  EXPECT_EQ(XmlTreeGetChildAt(p, 1), replaced);
  // Four children as before: the old text is gone and not left beside the new one.
  EXPECT_EQ(ChildStrings(p), "x|new \xc3\xa9|c|y");
  XmlTreeRelease(document);
}

// The replaced element has a sibling on each side, attributes on each side of the changed one, and
// a child with a child of its own, so losing any of these on the way shows.
TEST(AttributeSetter, NewElementKeepsPlaceOrderFlagAndChildren) {
  XmlTree* document = ParseOrFail("<p><i/><e a=\"1\" b=\"2\" c=\"3\">text<k><m/></k>tail</e><j/></p>");
  ASSERT_NE(document, nullptr);
  XmlTree* p = XmlTreeGetChildAt(document, 0);
  XmlTree* e = XmlTreeGetChildAt(p, 1);
  // Taken before the call, to compare the pointer afterwards. It stays valid because the children
  // are moved to the new element, not made anew.
  XmlTree* k = XmlTreeGetChildAt(e, 1);
  XmlTree* replaced = XMLTreeSetElementNodeAttributeValue(e, "b", "9");
  ASSERT_NE(replaced, nullptr);
  // Still three children, with the new element between i and j; e itself must not be used any
  // more.
  EXPECT_EQ(ChildStrings(p), "i|e|j");
  EXPECT_EQ(XmlTreeGetChildAt(p, 1), replaced);
  EXPECT_EQ(XmlTreeGetParent(replaced), p);
  const XmlElementInfo& info = *XmlTreeGetElementInfo(replaced);
  EXPECT_EQ(AttributeOrder(info), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(AttributeOf(replaced, "a"), "1");
  EXPECT_EQ(AttributeOf(replaced, "b"), "9");
  EXPECT_EQ(AttributeOf(replaced, "c"), "3");
  // The source had separate start and end tags, so the flag must be carried over as false.
  EXPECT_FALSE(info.isEmpty);
  EXPECT_EQ(ChildStrings(replaced), "text|k|tail");
  EXPECT_EQ(XmlTreeGetChildAt(replaced, 1), k);  // the same subtree, moved
  EXPECT_EQ(XmlTreeGetParent(k), replaced);
  EXPECT_EQ(ChildStrings(k), "m");
  XmlTreeRelease(document);
}

// The counterpart of the test above: an element without children whose isEmpty is true must pass
// that flag on, as the printer decides on the dot by it.
TEST(AttributeSetter, SelfClosingElementStaysSelfClosing) {
  XmlTree* document = ParseOrFail("<p><integer value=\"1\" key=\"hasCloseBox\"/></p>");
  ASSERT_NE(document, nullptr);
  XmlTree* p = XmlTreeGetChildAt(document, 0);
  XmlTree* replaced = XMLTreeSetElementNodeAttributeValue(XmlTreeGetChildAt(p, 0), "value", "7");
  ASSERT_NE(replaced, nullptr);
  EXPECT_TRUE(XmlTreeGetElementInfo(replaced)->isEmpty);
  EXPECT_STREQ(XmlTreeGetString(replaced), "integer");
  EXPECT_EQ(AttributeOf(replaced, "value"), "7");
  // A count of 1 shows that the old element left the parent when the new one came in.
  EXPECT_EQ(XmlTreeGetChildCount(p), 1);
  XmlTreeRelease(document);
}

TEST(AttributeSetter, MissingKeyIsReportedAndChangesNothing) {
  XmlTree* document = ParseOrFail("<p><e a=\"1\">x</e></p>");
  ASSERT_NE(document, nullptr);
  XmlTree* p = XmlTreeGetChildAt(document, 0);
  XmlTree* e = XmlTreeGetChildAt(p, 0);
  // Starts as a value that is not null, so the check below proves that the setter really returned
  // null. It is not used as a tree.
  XmlTree* result = reinterpret_cast<XmlTree*>(1);
  // Asks for "A" where the element has "a": keys are compared with their case.
  std::string out = CapturedConsole([&] { result = XMLTreeSetElementNodeAttributeValue(e, "A", "2"); });
  EXPECT_EQ(out, "XMLTreeSetElementNodeAttributeValue(): key not present\n");
  EXPECT_EQ(result, nullptr);
  // The very same element is still there, so a refused change does not swap in a copy, and e stays
  // usable.
  EXPECT_EQ(XmlTreeGetChildAt(p, 0), e);
  EXPECT_EQ(XmlTreeGetElementInfo(e)->attributeCount, 1);
  EXPECT_EQ(AttributeOf(e, "a"), "1");
  EXPECT_EQ(ChildStrings(e), "x");
  XmlTreeRelease(document);
}
