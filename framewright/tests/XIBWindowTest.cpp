// The window-template accessors and their messages.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "XIBWindow.h"
#include "XMLTree.h"
#include "XmlNodeTree.h"

namespace {

// An archive whose window template, with `body` inside, sits a few levels deep.
std::string WindowDocument(const std::string& body) {
  // The menu ahead of the template has its own title and "hasCloseBox", so a lookup that strayed
  // outside the window would pick up "menu" or 5. The second, empty template gives the search for
  // the first one something to get wrong.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<archive type=\"com.apple.InterfaceBuilder3.Carbon.XIB\" version=\"7.03\">\n"
         " <data>\n"
         "  <object class=\"NSMutableArray\" key=\"IBDocument.RootObjects\">\n"
         "   <object class=\"IBHIMenu\"><string key=\"title\">menu</string>\n"
         "    <integer value=\"5\" key=\"hasCloseBox\"/></object>\n"
         "   <object class=\"IBHIWindowTemplate\" id=\"7\">\n" +
         body +
         "   </object>\n"
         "   <object class=\"IBHIWindowTemplate\" id=\"8\"/>\n"
         "  </object>\n"
         " </data>\n"
         "</archive>\n";
}

// The title holds a two-byte UTF-8 character, so the tests also cover text beyond ASCII. The "t"
// after it is no hex digit, which ends the escape there.
const char kFullBody[] =
    "    <string key=\"windowRectAsNSRect\">{{1, 2}, {3, 4}}</string>\n"
    "    <string key=\"title\">Fen\xc3\xaatre</string>\n"
    "    <integer value=\"1\" key=\"hasCloseBox\"/>\n";

// Each test calls Load first, which parses a document and finds its template, then goes through
// the helpers that capture the console. Messages and results thus arrive as one string, and a
// single comparison checks both.
class WindowTest : public ::testing::Test {
 protected:
  void Load(const std::string& body) {
    document = ParseOrFail(WindowDocument(body));
    ASSERT_NE(document, nullptr);
    // The search runs inside the capture because a successful one must also print nothing.
    std::string out = CapturedConsole([&] { window = GetXIBFirstDescendantWindowTemplate(document); });
    ASSERT_EQ(out, "");
    ASSERT_NE(window, nullptr);
  }
  // The window is a node inside the document's tree, so it is not released on its own.
  void TearDown() override { XmlTreeRelease(document); }

  // What a getter prints, followed by its result shown through PrintCFString.
  template <typename Getter>
  static std::string Shown(Getter getter) {
    // The getter runs inside the capture too, so its message comes before the shown result. A
    // missing title gives "GetXIBWindowTitle(): no title element", a line break, then "[NULL];"
    // for the null result.
    return CapturedConsole([&] { PrintCFString(getter()); });
  }

  std::string Rect() {
    return Shown([&] { return GetXIBWindowRectAsString(window); });
  }
  std::string Title() {
    return Shown([&] { return GetXIBWindowTitle(window); });
  }
  std::string Attribute(const char* name) {
    return Shown([&] { return GetXIBWindowAttribute(window, name); });
  }

  XmlTree* document = nullptr;
  XmlTree* window = nullptr;
};

}  // namespace

TEST_F(WindowTest, TheFirstTemplateInDocumentOrderIsFound) {
  Load(kFullBody);
  EXPECT_EQ(AttributeOf(window, "id"), "7");
}

TEST_F(WindowTest, GettersAndSettersOnACompleteTemplate) {
  Load(kFullBody);
  EXPECT_EQ(Rect(), "{{1, 2}, {3, 4}}");
  EXPECT_EQ(Title(), "Fen\xc3\xaatre");
  EXPECT_EQ(Attribute("hasCloseBox"), "1");

  EXPECT_EQ(CapturedConsole([&] { SetXIBWindowRectAsString(window, "{{100, 200}, {300, 400}}"); }), "");
  EXPECT_EQ(CapturedConsole([&] { SetXIBWindowTitle(window, "FZZZZZZZZZZ!"); }), "");
  // The new value is longer than the old one, nine characters in place of one, so a setter that
  // kept the old length would show up below.
  EXPECT_EQ(CapturedConsole([&] { SetXIBWindowAttribute(window, "hasCloseBox", "123456789"); }), "");
  EXPECT_EQ(Rect(), "{{100, 200}, {300, 400}}");
  EXPECT_EQ(Title(), "FZZZZZZZZZZ!");
  EXPECT_EQ(Attribute("hasCloseBox"), "123456789");
  // Each replacement stands where the old node stood among the template's children.
  std::string order;
  // Children that are not elements, such as the whitespace between tags, are skipped. The order
  // string then holds just the three keys.
  for (XmlTree* child = XmlTreeGetFirstChild(window); child != nullptr; child = XmlTreeGetNextSibling(child))
    if (XmlTreeGetType(child) == kXmlNodeElement) order += AttributeOf(child, "key") + "|";
  EXPECT_EQ(order, "windowRectAsNSRect|title|hasCloseBox|");
  // The menu's own "hasCloseBox" is untouched.
  XmlTree* menu = XmlTreeGetChildAt(XmlTreeGetParent(window), 1);
  ASSERT_EQ(AttributeOf(menu, "class"), "IBHIMenu");
  // Indexes start at 0 and whitespace counts as a child. The array's children begin with a line
  // break and then the menu, hence 1 above; the menu's are the string, a line break and the
  // integer, hence 2 here.
  EXPECT_EQ(AttributeOf(XmlTreeGetChildAt(menu, 2), "value"), "5");
}

TEST_F(WindowTest, ATitleThatIsAGrandchildIsNotTheWindowsTitle) {
  Load(
      "    <string key=\"windowRectAsNSRect\">{{1, 2}, {3, 4}}</string>\n"
      "    <object class=\"IBHIRootControl\"><string key=\"title\">inner</string></object>\n");
  // The getter and the setter look at direct children only, so the title inside the control does
  // not count.
  EXPECT_EQ(Title(), "GetXIBWindowTitle(): no title element\n[NULL];\n");
  EXPECT_EQ(CapturedConsole([&] { SetXIBWindowTitle(window, "x"); }),
            "SetXIBWindowTitle(): no title element\n");
  // With true as the last argument the search goes below the direct children and does reach the
  // inner title, which proves that it is there to be missed.
  XmlTree* inner = XMLTreeGetChildWithNameAndAttributeKeyAndValue(window, "string", "key", "title", true);
  ASSERT_NE(inner, nullptr);
  // The call returns the text node itself, whose string is the text; the string of an element node
  // is its tag name.
  EXPECT_STREQ(XmlTreeGetString(XMLTreeGetChildThatHasTextNode(inner, false)), "inner");
}

TEST_F(WindowTest, ElementsWithoutTextAreReported) {
  Load(
      "    <string key=\"windowRectAsNSRect\"/>\n"
      "    <string key=\"title\">\n    </string>\n");  // whitespace is no text
  // The element is found here and only its text is missing, so the message differs from the one
  // for a missing element.
  EXPECT_EQ(Rect(), "GetXIBWindowRectAsString(): no XML text element\n[NULL];\n");
  EXPECT_EQ(Title(), "GetXIBWindowTitle(): no XML text element\n[NULL];\n");
  // The setters replace existing text and do not create any, so they report the same lack.
  EXPECT_EQ(CapturedConsole([&] { SetXIBWindowRectAsString(window, "r"); }),
            "SetXIBWindowRectAsString(): no XML text element\n");
  EXPECT_EQ(CapturedConsole([&] { SetXIBWindowTitle(window, "t"); }),
            "SetXIBWindowTitle(): no XML text element\n");
}

TEST_F(WindowTest, AMissingRectangleElementIsReported) {
  Load(
      "    <string key=\"title\">T</string>\n"
      "    <string key=\"windowrectasnsrect\">{{0, 0}, {1, 1}}</string>\n");  // names are exact
  // The key in the document differs from the expected one only in case, and that is enough for no
  // match.
  EXPECT_EQ(Rect(), "GetXIBWindowRectAsString(): no rect element\n[NULL];\n");
  EXPECT_EQ(CapturedConsole([&] { SetXIBWindowRectAsString(window, "r"); }),
            "SetXIBWindowRectAsString(): no rect element\n");
  // The title is looked up independently, so the missing rectangle does not affect it.
  EXPECT_EQ(Title(), "T");
}

TEST_F(WindowTest, AnAttributeElementNotNamedIntegerIsSetButNotRead) {
  Load("    <boolean value=\"YES\" key=\"hasCloseBox\"/>\n");
  // The getter wants an element named "integer", while the setter below goes by the key alone and
  // accepts the boolean.
  EXPECT_EQ(Attribute("hasCloseBox"), "GetXIBWindowAttribute(): no child\n[NULL];\n");
  EXPECT_EQ(CapturedConsole([&] { SetXIBWindowAttribute(window, "hasCloseBox", "123456789"); }), "");
  XmlTree* element = XMLTreeGetChildWithAttributeKeyAndValue(window, "key", "hasCloseBox", false);
  ASSERT_NE(element, nullptr);
  // Setting the value must leave the rest of the element as it was: its tag name and its empty
  // form.
  EXPECT_STREQ(XmlTreeGetString(element), "boolean");
  EXPECT_EQ(AttributeOf(element, "value"), "123456789");
  EXPECT_TRUE(XmlTreeGetElementInfo(element)->isEmpty);
}

TEST_F(WindowTest, MissingAttributeElementOrValue) {
  Load("    <integer key=\"hasCloseBox\"/>\n");
  EXPECT_EQ(Attribute("hasZoomBox"), "GetXIBWindowAttribute(): no child\n[NULL];\n");
  EXPECT_EQ(CapturedConsole([&] { SetXIBWindowAttribute(window, "hasZoomBox", "1"); }),
            "SetXIBWindowAttribute(): no child\n");
  // The getter adds no message of its own in this case; the null result alone tells of the missing
  // value.
  EXPECT_EQ(Attribute("hasCloseBox"), "[NULL];\n");  // found, but without a value
  // The message comes from the shared attribute setter, which changes a key that is present but
  // does not add one.
  EXPECT_EQ(CapturedConsole([&] { SetXIBWindowAttribute(window, "hasCloseBox", "1"); }),
            "XMLTreeSetElementNodeAttributeValue(): key not present\n");
}

// The getter reads the value from the element's dictionary, whether or not
// the element keeps an attribute order beside it.
TEST(WindowAttributeGetter, ReadsTheDictionaryOfAnElementWithoutAttributeOrder) {
  const XmlAttribute attributes[] = {{"key", "hasCloseBox"}, {"value", "1"}};
  XmlElementInfo info;
  info.hasAttributes = true;
  // The count and the array are still filled in, so only the order flag sets this element apart
  // from an ordinary one.
  info.hasAttributeOrder = false;
  info.isEmpty = true;
  info.attributeCount = 2;
  info.attributes = attributes;
  XmlTree* window = XmlTreeCreate(kXmlNodeElement, "object", nullptr);
  // The window is created without element info and the getter still works on it, so it does not
  // depend on the window's class.
  XmlTreeAppendChild(window, XmlTreeCreate(kXmlNodeElement, "integer", &info));
  EXPECT_EQ(CapturedConsole([&] { PrintCFString(GetXIBWindowAttribute(window, "hasCloseBox")); }), "1");
  XmlTreeRelease(window);
}

TEST(WindowTemplateSearch, ADocumentWithoutTemplateSaysSo) {
  // Three near misses, each failing one condition: the class in the wrong case, a class that is
  // only the beginning of the right one, and the right class on an element not named "object".
  XmlTree* document = ParseOrFail(
      "<archive><data><object class=\"ibhiwindowtemplate\"/><object class=\"IBHIWindow\"/>"
      "<thing class=\"IBHIWindowTemplate\"/></data></archive>");
  ASSERT_NE(document, nullptr);
  // A non-null start value, never dereferenced, so that the null checked below can only come from
  // the search.
  XmlTree* window = reinterpret_cast<XmlTree*>(1);
  EXPECT_EQ(CapturedConsole([&] { window = GetXIBFirstDescendantWindowTemplate(document); }),
            "GetXIBFirstDescendantWindowTemplate(): no window template\n");
  EXPECT_EQ(window, nullptr);
  XmlTreeRelease(document);
}
