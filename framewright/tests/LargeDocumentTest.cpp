// Large documents in small: many attributes, many nodes of every kind, the deepest
// nesting, and the shared node table under them (records, strings, links, release).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "XMLTree.h"
#include "XMLTreeSetters.h"
#include "XmlNodeTree.h"
#include "XmlParse.h"

namespace {

// One expected output line, built piece by piece with the column the console would count.
struct Line {
  // Holds the escape sequences along with the text, since a test compares the whole byte string
  // with what the console received.
  std::string bytes;
  // Counts characters, not bytes, and leaves escape sequences out. PadTo and EndEmpty measure from
  // it.
  int column = 0;
};

void Print(Line& line, const std::string& text) {
  line.bytes += text;
  // A byte of the form 10xxxxxx continues a UTF-8 character, so only the first byte of each
  // character counts: "\xc3\xa9" is two bytes but moves the column by one. A line break counts as
  // a character here and does not set the column back to 0, so the column must not be used after
  // printing one.
  for (char c : text) line.column += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// Bypasses Print on purpose. An escape sequence takes no room on the screen, so counting its five
// characters would make the padding before the dot too short.
void Colour(Line& line, const std::string& sequence) { line.bytes += sequence; }

void PadTo(Line& line, int column) {
  // The check also guards the cast: with the column already past the target the difference is
  // negative and would turn into a huge size.
  if (line.column < column) Print(line, std::string(static_cast<size_t>(column - line.column), ' '));
}

Line Indented(int indent) {
  Line line;
  Print(line, std::string(static_cast<size_t>(indent), ' '));
  return line;
}

void Name(Line& line, const std::string& name) {
  Colour(line, kBlue);
  Print(line, name);
  Colour(line, kBlack);
}

// The order of the pieces matters as much as the text. The two leading spaces come before the red
// sequence, and the value is printed after the switch back to black, so it leaves the line black
// for whatever follows.
void Attribute(Line& line, const std::string& name, const std::string& value) {
  Print(line, "  ");
  Colour(line, kRed);
  Print(line, name);
  Colour(line, kCyan);
  Print(line, " = ");
  Colour(line, kBlack);
  Print(line, value);
}

void EndEmpty(Line& line) {
  // Columns count from 0, so the dot lands in the 76th place. A lone "e" at column 1 gets 74
  // spaces first; a line already at 75 or beyond gets the dot with no space.
  PadTo(line, 75);
  Print(line, ".");
}

// Where two long printouts part, with a little of each around it.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  // When one string is the start of the other, this ends at the shorter length, so the position
  // still shows where the extra text begins.
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  // Backs up at most 40 bytes for context: a difference at byte 100 shows bytes 60 to 159. The
  // start is not beyond the end of either string, which substr needs.
  size_t from = at < 40 ? 0 : at - 40;
  return "first difference at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + "/" +
         std::to_string(expected.size()) + "\n got: " + Visible(got.substr(from, 100)) +
         "\nwant: " + Visible(expected.substr(from, 100));
}

std::string PrintedRoot(const XmlTree* document) {
  // Takes the first child of the document, so the XML given must begin with the root element, with
  // no declaration or comment ahead of it.
  return CapturedConsole([&] { PrettyPrintXMLTree(XmlTreeGetChildAt(document, 0), 0); });
}

// A permutation of 0..count-1 that is far from sorted (7919 is prime to the counts used).
int Scrambled(int i, int count) { return static_cast<int>((static_cast<long>(i) * 7919) % count); }

}  // namespace

// Builds the XML and the expected line in the same loop, then checks the order twice: in the
// parsed element and in the printed output. Storing the attributes sorted or hashed without their
// order would fail both.
TEST(LargeDocument, TwoThousandAttributesPrintInDocumentOrder) {
  constexpr int kCount = 2000;
  std::string xml = "<many";
  std::vector<std::string> names;
  Line line;
  Name(line, "many");
  for (int i = 0; i < kCount; ++i) {
    std::string name = "n";
    name += std::to_string(Scrambled(i, kCount));
    std::string value = "v";
    // Every third value ends in a two-byte character, so byte counts and column counts drift apart
    // along the line.
    value += std::to_string(i) + (i % 3 == 0 ? " \xc3\xa9" : "");
    xml += " " + name + "=\"" + value + "\"";
    names.push_back(name);
    Attribute(line, name, value);
  }
  xml += "/>";
  EndEmpty(line);  // long past column 75: the dot follows the last value at once
  std::string expected = line.bytes + "\n";

  XmlTree* document = ParseOrFail(xml);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(AttributeOrder(*XmlTreeGetElementInfo(XmlTreeGetChildAt(document, 0))), names);
  std::string out = PrintedRoot(document);
  // A plain comparison with a short excerpt as the message, because EXPECT_EQ would dump both very
  // long strings on failure.
  EXPECT_TRUE(out == expected) << FirstDifference(out, expected);
  XmlTreeRelease(document);
}

// Each pass adds one item to the XML and its one expected line, so a lost, doubled or misplaced
// node shows at the first line that differs.
TEST(LargeDocument, SixtyThousandNodesOfEveryKindPrintOneLineEach) {
  // A cycle of five kinds of node, with a whitespace node after each comment: more
  // nodes than one chunk of the node table holds.
  constexpr int kItems = 60000;
  std::string xml = "<r>";
  Line root;
  Name(root, "r");
  std::string expected = root.bytes + "\n";
  for (int i = 0; i < kItems; ++i) {
    std::string n = std::to_string(i);
    // The items are children of r, which is printed at 0, so each starts four columns in.
    Line line = Indented(4);
    switch (i % 5) {
      case 0:  // self-closing, no attributes
        xml += "<e/>";
        Name(line, "e");
        EndEmpty(line);
        break;
      case 1:  // self-closing with attributes
        xml += "<f k=\"" + n + "\" long=\"value " + n + "\"/>";
        Name(line, "f");
        Attribute(line, "k", n);
        Attribute(line, "long", "value " + n);
        EndEmpty(line);
        break;
      case 2:  // text between two elements
        // The neighbours in the cycle are f and g elements, so this text does not run into other
        // character data and stays one node.
        xml += "text " + n;
        Colour(line, kGreen);
        Print(line, "text " + n);
        Colour(line, kBlack);
        break;
      case 3:  // start and end tag: not empty
        // It has no children either, but only the self-closing form gets the dot, so the expected
        // line stops after the name.
        xml += "<g></g>";
        Name(line, "g");
        break;
      case 4:  // a comment, labelled in the 16-column grid, then whitespace that prints nothing
        xml += "<!--c" + n + "-->\n  ";
        Print(line, "c" + n + "  ");
        // Moves to the next multiple of 16, even from a multiple. The longest label here,
        // "c59999", ends at 4 + 6 + 2 = 12, so the mark starts at column 16 on each of these
        // lines.
        PadTo(line, (line.column / 16 + 1) * 16);
        Print(line, "[?]");
        break;
    }
    expected += line.bytes + "\n";
  }
  xml += "</r>";

  XmlTree* document = ParseOrFail(xml);
  ASSERT_NE(document, nullptr);
  // One item in five brings a whitespace node as well: 60000 + 12000 = 72000 children. The
  // whitespace is kept in the tree although the printer shows nothing for it.
  EXPECT_EQ(XmlTreeGetChildCount(XmlTreeGetChildAt(document, 0)), kItems + kItems / 5);
  std::string out = PrintedRoot(document);
  EXPECT_TRUE(out == expected) << FirstDifference(out, expected);
  XmlTreeRelease(document);
}

// Goes exactly to the parser's limit, so parsing, printing and releasing must all cope with a
// chain of that length. The closing tags add nothing to the expected output.
TEST(LargeDocument, TheDeepestNestingPrintsFourFurtherInPerLevel) {
  std::string xml;
  std::string expected;
  for (int level = 0; level < kXmlMaxElementDepth; ++level) {
    xml += "<d>";
    Line line = Indented(4 * level);
    Name(line, "d");
    expected += line.bytes + "\n";
  }
  xml += "x";
  // The text is a child of the innermost element, so it stands one step further in than the last
  // "d". With a depth of 3 the elements would be at 0, 4 and 8 and the text at 12.
  Line text = Indented(4 * kXmlMaxElementDepth);
  Colour(text, kGreen);
  Print(text, "x");
  Colour(text, kBlack);
  expected += text.bytes + "\n";
  for (int level = 0; level < kXmlMaxElementDepth; ++level) xml += "</d>";

  XmlTree* document = ParseOrFail(xml);
  ASSERT_NE(document, nullptr);
  std::string out = PrintedRoot(document);
  EXPECT_TRUE(out == expected) << FirstDifference(out, expected);
  XmlTreeRelease(document);
}

// Runs each length from 0 to 20 through node strings, attribute names and attribute values, so
// that both ways of storing a string and the switch between them are covered.
TEST(TreeStore, StringsOfEveryLengthAroundTheInPlaceLimitComeBackWhole) {
  for (int length = 0; length <= 20; ++length) {
    std::string text;
    // The letters depend on position and length, and do not repeat within 20 places because 5
    // shares no factor with 26. A shifted, cut or mixed-up string therefore shows; length 3 gives
    // "din".
    for (int i = 0; i < length; ++i) text += static_cast<char>('a' + (i * 5 + length) % 26);
    std::string source = text;
    // One byte longer than the name, so the name and the value of the same attribute reach the
    // limit at different lengths.
    std::string value = "=" + text;
    // The entries point straight into source and value, which is what makes the overwriting
    // further down a real check.
    const XmlAttribute attributes[] = {{source.c_str(), value.c_str()}, {"after", source.c_str()}};
    XmlElementInfo info;
    info.hasAttributes = true;
    info.hasAttributeOrder = true;
    info.attributeCount = 2;
    info.attributes = attributes;
    // Linked into a tree, so that every field of the records is in use beside the string.
    XmlTree* parent = XmlTreeCreate(kXmlNodeElement, source.c_str(), &info);
    XmlTree* tree = XmlTreeCreate(kXmlNodeText, source.c_str(), nullptr);
    XmlTree* element = XmlTreeCreate(kXmlNodeElement, source.c_str(), &info);
    XmlTreeAppendChild(parent, tree);
    XmlTreeAppendChild(parent, element);
    XmlTreeAppendChild(element, XmlTreeCreate(kXmlNodeText, source.c_str(), nullptr));
    source.assign(source.size(), '#');  // the trees hold copies
    value.assign(value.size(), '#');
    // These are the root, a leaf, an inner node and a grandchild, so strings are read back from
    // nodes with different sets of links.
    for (const XmlTree* node : {parent, tree, element, XmlTreeGetFirstChild(element)})
      EXPECT_EQ(XmlTreeGetString(node), text) << length;
    EXPECT_EQ(AttributeOf(element, text.c_str()), "=" + text) << length;
    EXPECT_EQ(AttributeOf(element, "after"), text) << length;
    EXPECT_EQ(XmlTreeGetParent(tree), parent);
    EXPECT_EQ(XmlTreeGetNextSibling(tree), element);
    XmlTreeRelease(parent);
  }
  // Multi-byte characters just past the limit.
  XmlTree* tree = XmlTreeCreate(kXmlNodeText, "\xc3\xa9\xc3\xa9\xc3\xa9\xe2\x82\xac", nullptr);
  // Nine bytes but only four characters, so a length taken in characters would cut the string
  // short.
  EXPECT_STREQ(XmlTreeGetString(tree), "\xc3\xa9\xc3\xa9\xc3\xa9\xe2\x82\xac");
  XmlTreeRelease(tree);
}

// Covers three ways for nodes to go: replaced by a setter, released with the document, and dropped
// by a parse that fails.
TEST(TreeStore, ReleasingFreesEveryNodeWhateverWasDoneToTheTree) {
  // The count covers live nodes beyond this document, so the checks compare with this starting
  // value and not with 0.
  size_t before = XmlTreeCountLive();
  std::string xml = "<r><w>";
  for (int i = 0; i < 3000; ++i) xml += "<s key=\"title\">t" + std::to_string(i) + "</s>\n";
  xml += "<integer key=\"hasCloseBox\" value=\"1\"><c/>x<c/></integer></w></r>";
  XmlTree* document = ParseOrFail(xml);
  ASSERT_NE(document, nullptr);
  // document, r, w, 3000 times (s, its text, the line break), integer and its three children
  EXPECT_EQ(XmlTreeCountLive(), before + 3 + 3 * 3000 + 4);
  XmlTree* w = XmlTreeGetChildAt(XmlTreeGetChildAt(document, 0), 0);
  // Finds the first s. Only its text child is replaced on the next line, so this pointer stays
  // usable for that call.
  XmlTree* title = XMLTreeGetChildWithNameAndAttributeKeyAndValue(w, "s", "key", "title", false);
  XMLTreeSetTextNodeString(XMLTreeGetChildThatHasTextNode(title, false), "a text longer than seven bytes");
  // Replaces the integer element itself while its three children move over. The total below holds
  // only if the old element is freed and no child is lost or copied.
  XMLTreeSetElementNodeAttributeValue(XMLTreeGetChildWithAttributeKeyAndValue(w, "key", "hasCloseBox", false),
                                      "value", "123456789");
  EXPECT_EQ(XmlTreeCountLive(), before + 3 + 3 * 3000 + 4);  // each replaced node went
  XmlTreeRelease(document);
  EXPECT_EQ(XmlTreeCountLive(), before);

  // A document refused half way leaves nothing behind either.
  std::string broken = xml.substr(0, xml.size() - 4) + "</x>";
  XmlParseError error;
  EXPECT_EQ(XmlParseDocument(broken.data(), broken.size(), error), nullptr);
  EXPECT_EQ(error.description, "mismatched tag");
  EXPECT_EQ(XmlTreeCountLive(), before);
}

// Appending needs to know the current last child. Each step changes the end of the list in a
// different way and then appends, so a stale idea of the last child would lose a node or put it in
// the wrong place.
TEST(TreeStore, TheLastChildStaysRightThroughEveryChange) {
  XmlTree* parent = XmlTreeCreate(kXmlNodeElement, "p", nullptr);
  auto make = [](const char* s) { return XmlTreeCreate(kXmlNodeText, s, nullptr); };
  auto order = [&] {
    std::string s;
    // Walks the sibling links from the front, so it shows the chain itself and a node that was not
    // linked in properly is missing from the result.
    for (XmlTree* c = XmlTreeGetFirstChild(parent); c != nullptr; c = XmlTreeGetNextSibling(c))
      s += XmlTreeGetString(c);
    return s;
  };
  XmlTree* a = make("a");
  XmlTree* b = make("b");
  XmlTreeAppendChild(parent, a);
  XmlTreeAppendChild(parent, b);
  // Detaching takes b out of the list without freeing it; the test still holds it and puts it back
  // below.
  XmlTreeDetach(b);  // the last one
  XmlTreeAppendChild(parent, make("c"));
  EXPECT_EQ(order(), "ac");
  XmlTree* last = XmlTreeGetChildAt(parent, 1);
  // Now b is last, although it did not get there by appending. The d that follows must come after
  // b, not after c.
  EXPECT_TRUE(XmlTreeInsertAfter(last, b));  // after the last one
  XmlTreeAppendChild(parent, make("d"));
  EXPECT_EQ(order(), "acbd");
  XmlTreeDetach(a);                              // the first one
  // With a gone the children are c, b, d, so index 2 is d. It is released while still attached,
  // and must leave the list ending at b.
  XmlTreeRelease(XmlTreeGetChildAt(parent, 2));  // d, the last one, freed
  XmlTreeAppendChild(parent, a);
  EXPECT_EQ(order(), "cba");
  while (XmlTree* child = XmlTreeGetFirstChild(parent)) XmlTreeRelease(child);
  // The loop above ends only because releasing a child also takes it out of its parent's list.
  EXPECT_EQ(XmlTreeGetChildCount(parent), 0);
  XmlTreeAppendChild(parent, make("e"));  // into a list emptied from the front
  EXPECT_EQ(order(), "e");
  EXPECT_EQ(XmlTreeGetParent(XmlTreeGetFirstChild(parent)), parent);
  XmlTreeRelease(parent);
}

// An element without attributes shares one of eight records: each of the
// eight mixes of the three flags comes back as it was made, and changing the
// empty flag leaves the other two alone.
TEST(TreeStore, ABareElementKeepsEachMixOfItsFlags) {
  for (int flags = 0; flags < 8; ++flags) {
    XmlElementInfo info;
    info.hasAttributes = (flags & 1) != 0;
    info.hasAttributeOrder = (flags & 2) != 0;
    info.isEmpty = (flags & 4) != 0;
    XmlTree* element = XmlTreeCreate(kXmlNodeElement, "e", &info);
    const auto expect = [&](bool isEmpty, const char* when) {
      const XmlElementInfo* kept = XmlTreeGetElementInfo(element);
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(kept->hasAttributes, info.hasAttributes) << "flags " << flags << when;
      EXPECT_EQ(kept->hasAttributeOrder, info.hasAttributeOrder) << "flags " << flags << when;
      EXPECT_EQ(kept->isEmpty, isEmpty) << "flags " << flags << when;
      EXPECT_EQ(kept->attributeCount, 0) << "flags " << flags << when;
    };
    expect(info.isEmpty, "");
    XmlTreeSetElementEmpty(element, !info.isEmpty);
    expect(!info.isEmpty, ", the empty flag changed");
    XmlTreeRelease(element);
  }
}

// Without a dictionary an attribute list is the order alone: no getter or
// search finds a value in it, while a dictionary without an order is read.
TEST(TreeStore, OnlyTheDictionaryHoldsValues) {
  const XmlAttribute attributes[] = {{"key", "hasCloseBox"}, {"value", "1"}};
  XmlTree* parent = XmlTreeCreate(kXmlNodeElement, "p", nullptr);
  for (bool dictionary : {false, true}) {
    XmlElementInfo info;
    info.hasAttributes = dictionary;
    info.hasAttributeOrder = !dictionary;
    info.attributeCount = 2;
    info.attributes = attributes;
    XmlTree* element = XmlTreeCreate(kXmlNodeElement, "integer", &info);
    XmlTreeAppendChild(parent, element);
    EXPECT_EQ(AttributeOf(element, "value"), dictionary ? "1" : "(absent)");
    EXPECT_EQ(XMLTreeGetChildWithAttributeKeyAndValue(parent, "key", "hasCloseBox", false),
              dictionary ? element : nullptr);
    EXPECT_EQ(XMLTreeGetChildWithNameAndAttributeKeyAndValue(parent, "integer", "key", "hasCloseBox", true),
              dictionary ? element : nullptr);
    XmlTreeRelease(element);
  }
  XmlTreeRelease(parent);
}

// A text node is the match itself, never a way to one below it: the search
// looks into an element's subtree only.
TEST(TreeStore, TheTextSearchTakesATextNodeBeforeAnythingBelowIt) {
  XmlTree* parent = XmlTreeCreate(kXmlNodeElement, "p", nullptr);
  XmlTree* outer = XmlTreeCreate(kXmlNodeText, "outer", nullptr);
  XmlTreeAppendChild(parent, outer);
  XmlTreeAppendChild(outer, XmlTreeCreate(kXmlNodeText, "inner", nullptr));
  for (bool recursive : {false, true}) {
    EXPECT_EQ(XMLTreeGetChildThatHasTextNode(parent, recursive), outer) << (recursive ? "recursive" : "");
  }
  XmlTreeRelease(parent);
}

TEST(TreeStore, AnAttributeNamedButMissingFromThePresentDictionary) {
  // A null value marks a name that is in the order but has no entry to look up. It stands in the
  // middle so that the attribute after it is checked too.
  const XmlAttribute attributes[] = {{"a", "1"}, {"gone", nullptr}, {"c", "3"}};
  XmlElementInfo info;
  info.hasAttributes = true;
  info.hasAttributeOrder = true;
  info.attributeCount = 3;
  info.attributes = attributes;
  XmlTree* parent = XmlTreeCreate(kXmlNodeElement, "p", nullptr);
  XmlTree* element = XmlTreeCreate(kXmlNodeElement, "e", &info);
  XmlTreeAppendChild(parent, element);
  EXPECT_EQ(AttributeOf(element, "gone"), "(absent)");
  EXPECT_EQ(AttributeOf(element, "c"), "3");
  Line line;
  Name(line, "e");
  Attribute(line, "a", "1");
  // The mark for a missing string carries its own line break, so the next attribute starts on a
  // new line.
  Attribute(line, "gone", "[NULL];\n");
  Attribute(line, "c", "3");
  std::string out = CapturedConsole([&] { PrettyPrintXMLTree(element, 0); });
  // No dot is expected, as the info does not set isEmpty.
  EXPECT_EQ(out, line.bytes + "\n") << Visible(out);
  // The setter treats the name without a value as a missing key: it prints its message, returns
  // null and makes no replacement.
  EXPECT_EQ(
      CapturedConsole([&] { EXPECT_EQ(XMLTreeSetElementNodeAttributeValue(element, "gone", "2"), nullptr); }),
      "XMLTreeSetElementNodeAttributeValue(): key not present\n");
  XmlTreeRelease(parent);
}

// The children must be moved to the new element one after the other without turning their order
// round. Their names begin c0, c7919, c15838, c3757, so neither sorting nor reversing would go
// unnoticed.
TEST(TreeStore, TheAttributeSetterMovesManyChildrenInOrder) {
  constexpr int kChildren = 20000;
  std::string xml = "<p><e value=\"1\">";
  std::string expected;
  for (int i = 0; i < kChildren; ++i) {
    std::string n = std::to_string(Scrambled(i, kChildren));
    xml += "<c" + n + "/>";
    expected += "c" + n + "|";
  }
  xml += "</e></p>";
  XmlTree* document = ParseOrFail(xml);
  ASSERT_NE(document, nullptr);
  XmlTree* replaced =
      XMLTreeSetElementNodeAttributeValue(XmlTreeGetChildAt(XmlTreeGetChildAt(document, 0), 0), "value", "2");
  ASSERT_NE(replaced, nullptr);
  std::string got;
  for (XmlTree* c = XmlTreeGetFirstChild(replaced); c != nullptr; c = XmlTreeGetNextSibling(c)) {
    got += std::string(XmlTreeGetString(c)) + "|";
    // The sibling chain alone could look right while children still name the old element as their
    // parent.
    EXPECT_EQ(XmlTreeGetParent(c), replaced);
  }
  EXPECT_TRUE(got == expected) << FirstDifference(got, expected);
  EXPECT_EQ(AttributeOf(replaced, "value"), "2");
  XmlTreeRelease(document);
}
