// The tree layer and how expat's events become nodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TestSupport.h"
#include "XmlNodeTree.h"
#include "XmlParse.h"

namespace {

// One line per node: indent, type code and string, so whole trees compare at a glance.
void Outline(const XmlTree* tree, int depth, std::string& out) {
  // Type codes are printed as plain numbers, so the expected outlines in the tests also pin the
  // numeric value of each node type they contain.
  out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(tree->node.type) + " [" +
         tree->node.string + "]\n";
  for (const XmlTree* child : tree->children) {
    // The parent link is checked here, so each test that draws an outline also proves that the
    // links match the child lists at every depth.
    EXPECT_EQ(child->parent, tree);
    Outline(child, depth + 1, out);
  }
}

// The text is copied out before the tree is released, so callers own nothing. A null document
// gives an empty string, which cannot equal an expected outline, since those begin with the
// document node's own line.
std::string OutlineOf(const std::string& xml) {
  XmlTree* document = ParseOrFail(xml);
  if (document == nullptr) return "";
  std::string out;
  Outline(document, 0, out);
  XmlTreeRelease(document);
  return out;
}

// A depth of 2 gives <e><e></e></e>. Each start tag is three characters and everything stays on
// one line, which the error column in the nesting test depends on.
std::string NestedDocument(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<e>";
  for (int i = 0; i < depth; ++i) xml += "</e>";
  return xml;
}

}  // namespace

// The outline shows what is dropped as well as what is kept. The comment, instruction and
// declarations inside the document type leave no nodes, nor do the line breaks between top-level
// items, while white space inside the root element becomes nodes of type 12.
TEST(XmlParse, EachKindOfEventMakesItsNode) {
  EXPECT_EQ(OutlineOf("<?xml version=\"1.0\"?>\n"
                      "<?editor line=\"3\"?>\n"
                      "<!-- note -->\n"
                      "<!DOCTYPE root [\n"
                      "  <!ENTITY who \"world\">\n"
                      "  <!-- inside the document type -->\n"
                      "  <?inside data?>\n"
                      "  <!ELEMENT root ANY>\n"
                      "]>\n"
                      "<root>\n"
                      "  <a>hello &who;</a>\n"
                      "  <?pi here?><!--c-->\n"
                      "</root>\n"),
            "1 []\n"
            "  4 [xml]\n"
            "  4 [editor]\n"
            "  5 [ note ]\n"
            "  11 [root]\n"
            "  2 [root]\n"
            "    12 [\n  ]\n"
            "    2 [a]\n"
            "      6 [hello world]\n"
            "    12 [\n  ]\n"
            "    4 [pi]\n"
            "    5 [c]\n"
            "    12 [\n]\n");
}

// Expat may deliver one stretch of text in several pieces, for instance around references and
// CDATA sections. The tree must join them and only then choose between text and white space.
TEST(XmlParse, CharacterDataMergesIntoOneNodePerRun) {
  struct Case {
    const char* xml;
    int type;
    const char* text;
  };
  // In the first case &#233; becomes the bytes c3 a9 and &#x20AC; becomes e2 82 ac. One character
  // that is not blank makes the whole run text, with its outer blanks kept, while a run of blanks
  // alone counts as white space even when it comes from CDATA.
  const Case cases[] = {
      {"<r>a &amp; b <![CDATA[<c> & ]]>d&#233;&#x20AC;&lt;</r>", kXmlNodeText,
       "a & b <c> & d\xc3\xa9\xe2\x82\xac<"},
      {"<r> \t\r\n </r>", kXmlNodeWhitespace, " \t\n "},  // CR LF arrives as LF
      {"<r>  x  </r>", kXmlNodeText, "  x  "},
      {"<r><![CDATA[   ]]></r>", kXmlNodeWhitespace, "   "},
      {"<r>Fen\xc3\xaatre</r>", kXmlNodeText, "Fen\xc3\xaatre"},
  };
  for (const Case& c : cases) {
    XmlTree* document = ParseOrFail(c.xml);
    ASSERT_NE(document, nullptr);
    // None of these inputs has a prolog, so the root element is the document's first child.
    XmlTree* root = XmlTreeGetChildAt(document, 0);
    ASSERT_EQ(XmlTreeGetChildCount(root), 1) << c.xml;
    XmlTree* run = XmlTreeGetChildAt(root, 0);
    EXPECT_EQ(run->node.type, c.type) << c.xml;
    EXPECT_STREQ(XmlNodeGetString(run->node), c.text) << c.xml;
    XmlTreeRelease(document);
  }
}

// The attributes are written as z, a, m, which is neither sorted nor reverse order, so a container
// that sorts its keys cannot pass by luck.
TEST(XmlParse, ElementsKeepAttributeOrderAndTheSelfClosingFlag) {
  XmlTree* document = ParseOrFail("<r><a z=\"1\" a=\"2\" m=\"&quot;3&quot;\"/><b></b><c> </c><d/></r>");
  ASSERT_NE(document, nullptr);
  XmlTree* root = XmlTreeGetChildAt(document, 0);
  ASSERT_EQ(XmlTreeGetChildCount(root), 4);
  const XmlElementInfo* a = XmlNodeGetElementInfo(XmlTreeGetChildAt(root, 0)->node);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->hasAttributes);
  EXPECT_TRUE(a->hasAttributeOrder);
  EXPECT_EQ(a->attributeOrder, (std::vector<std::string>{"z", "a", "m"}));
  EXPECT_STREQ(XmlAttributeGet(*a, "m"), "\"3\"");
  EXPECT_STREQ(XmlAttributeGet(*a, "z"), "1");
  // An absent attribute gives null, which a caller can tell apart from one whose value is empty.
  EXPECT_EQ(XmlAttributeGet(*a, "y"), nullptr);
  EXPECT_TRUE(a->isEmpty);
  // Only the way the tag was written decides the flag: <b></b> has no children either, yet must
  // not be marked as self-closing.
  EXPECT_FALSE(XmlTreeGetChildAt(root, 1)->node.elementInfo->isEmpty);  // <b></b>
  EXPECT_FALSE(XmlTreeGetChildAt(root, 2)->node.elementInfo->isEmpty);  // <c> </c>
  EXPECT_TRUE(XmlTreeGetChildAt(root, 3)->node.elementInfo->isEmpty);   // <d/>
  const XmlElementInfo* b = XmlNodeGetElementInfo(XmlTreeGetChildAt(root, 1)->node);
  ASSERT_NE(b, nullptr);
  // The attribute record is marked present even for an element without attributes; it is the order
  // list that is empty.
  EXPECT_TRUE(b->hasAttributes);
  EXPECT_TRUE(b->attributeOrder.empty());
  EXPECT_STREQ(XmlNodeGetString(XmlTreeGetChildAt(root, 0)->node), "a");
  XmlTreeRelease(document);
}

TEST(XmlParse, ElementsFromAnInternalEntityAreNeverTakenForSelfClosing) {
  EXPECT_EQ(OutlineOf("<!DOCTYPE r [<!ENTITY pair \"<p>x</p><q></q>\">]><r>&pair;</r>"),
            "1 []\n  11 [r]\n  2 [r]\n    2 [p]\n      6 [x]\n    2 [q]\n");
  // An element from the entity and a self-closing one written in the document stand side by side.
  // The second must still be flagged, so switching the flag off for the rest of the document after
  // an entity would fail here.
  XmlTree* document = ParseOrFail("<!DOCTYPE r [<!ENTITY pair \"<q></q>\">]><r>&pair;<s/></r>");
  ASSERT_NE(document, nullptr);
  // The document type node is child 0, which puts the root element at index 1.
  XmlTree* root = XmlTreeGetChildAt(document, 1);
  EXPECT_FALSE(XmlTreeGetChildAt(root, 0)->node.elementInfo->isEmpty);
  EXPECT_TRUE(XmlTreeGetChildAt(root, 1)->node.elementInfo->isEmpty);
  XmlTreeRelease(document);
}

// Two routes to outside files are tried: a general entity with a system identifier, and an
// external document type subset that declares the entity. In both the reference must vanish
// without an error and leave the text "[]", which the outline wraps in a second pair of brackets.
TEST(XmlParse, ExternalEntitiesAreNeverLoaded) {
  std::string folder = MakeScratchFolder("external");
  WriteFile(folder + "/secret.txt", "SECRET");
  WriteFile(folder + "/outer.dtd", "<!ENTITY leak \"SECRET\">");
  std::string general =
      "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + folder + "/secret.txt\">]><r>[&ext;]</r>";
  EXPECT_EQ(OutlineOf(general), "1 []\n  11 [r]\n  2 [r]\n    6 [[]]\n");
  // No declaration of leak is ever read, yet this is not the "undefined entity" error: with an
  // external subset left unread, XML does not let the parser treat the missing declaration as a
  // fault in the document.
  std::string subset = "<!DOCTYPE r SYSTEM \"" + folder + "/outer.dtd\"><r>[&leak;]</r>";
  EXPECT_EQ(OutlineOf(subset), "1 []\n  11 [r]\n  2 [r]\n    6 [[]]\n");
}

TEST(XmlParse, NestingIsBoundedAndTheBoundItselfIsAccepted) {
  std::string deepest = NestedDocument(kXmlMaxElementDepth);
  XmlTree* document = ParseOrFail(deepest);
  ASSERT_NE(document, nullptr);
  int depth = 0;
  // Counting starts at 0 on the document node, so it does not use up a level, and the innermost
  // element brings the count to the limit exactly.
  for (XmlTree* tree = document; XmlTreeGetChildCount(tree) > 0; tree = XmlTreeGetChildAt(tree, 0)) ++depth;
  EXPECT_EQ(depth, kXmlMaxElementDepth);
  XmlTreeRelease(document);

  std::string tooDeep = NestedDocument(kXmlMaxElementDepth + 1);
  XmlParseError error;
  EXPECT_EQ(XmlParseDocument(tooDeep.data(), tooDeep.size(), error), nullptr);
  // The limit is spelled out in this text, so a change to kXmlMaxElementDepth needs a change here
  // too.
  EXPECT_EQ(error.description, "elements nested deeper than 1000 levels");
  EXPECT_EQ(error.line, 1);
  EXPECT_EQ(error.column, 3 * kXmlMaxElementDepth + 1);  // the start tag one too deep
}

namespace {

// Entities nested `levels` deep, each made of ten of the one below, the last
// level referred to from the root: 3 * 10^levels bytes of text from a few hundred.
std::string EntityAmplification(int levels) {
  // Level 0 is the three bytes "lol", so one level expands to 30 bytes and two to 300. Each
  // declaration sits on its own line, which the expected error position relies on.
  std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n  <!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= levels; ++level) {
    xml += "  <!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) xml += "&lol" + std::to_string(level - 1) + ";";
    xml += "\">\n";
  }
  return xml + "]>\n<lolz>&lol" + std::to_string(levels) + ";</lolz>\n";
}

}  // namespace

TEST(XmlParse, EntityAmplificationEndsLikeAnyParseError) {
  // Expat (2.4 and later) stops a document whose entities expand too far for its
  // size. Seven levels make 30 MB of text, past its threshold; should the protection
  // be off, that still parses within seconds, and the test fails instead of hanging.
  const std::string lolz = EntityAmplification(7);
  const char* const kBreached = "limit on input amplification factor (from DTD and entities) breached";
  XmlParseError error;
  XmlTree* document = XmlParseDocument(lolz.data(), lolz.size(), error);
  // A failing ASSERT leaves the test at once, so an unexpected tree has to be released before it.
  if (document != nullptr) XmlTreeRelease(document);
  ASSERT_EQ(document, nullptr) << "the parser expanded the entities in full";
  EXPECT_EQ(error.description, kBreached);
  EXPECT_EQ(error.line, 12);   // in the root element, where the expansion runs
  EXPECT_EQ(error.column, 7);  // at the reference to the top entity

  // The same read from a file.
  std::string path = MakeScratchFolder("lolz") + "/lolz.xml";
  WriteFile(path, lolz);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  XmlParseError fileError;
  // The flag starts out true so that the check below proves XmlParseFile clears it when the bytes
  // were read but did not parse.
  bool readFailed = true;
  document = XmlParseFile(file, fileError, readFailed);
  std::fclose(file);
  if (document != nullptr) XmlTreeRelease(document);
  ASSERT_EQ(document, nullptr);
  EXPECT_FALSE(readFailed);
  EXPECT_EQ(fileError.description, kBreached);
  EXPECT_EQ(fileError.line, error.line);
  EXPECT_EQ(fileError.column, error.column);

  // The classic nine levels (3 GB) stop the same way, only once the above has shown
  // that the protection is on.
  const std::string billion = EntityAmplification(9);
  document = XmlParseDocument(billion.data(), billion.size(), error);
  EXPECT_EQ(document, nullptr);
  if (document != nullptr) XmlTreeRelease(document);
  EXPECT_EQ(error.description, kBreached);
}

TEST(XmlParse, ErrorsCarryExpatsDescriptionLineAndCharacterColumn) {
  struct Case {
    const char* xml;
    const char* description;
    long line;
    long column;
  };
  // Lines and columns count from 1, and columns count characters, not bytes. In the second case
  // two blanks, two accented letters, <b> and </ take nine columns, so the tag's name is at 10;
  // counted in bytes it would be at 12.
  const Case cases[] = {
      {"<a><b></a>", "mismatched tag", 1, 9},  // at the end tag's name
      {"<a>\n  \xc3\xa9\xc3\xa9<b></a>", "mismatched tag", 2, 10},
      {"", "no element found", 1, 1},
      {"<a>&nowhere;</a>", "undefined entity", 1, 4},
      {"<a></a><b/>", "junk after document element", 1, 8},
  };
  for (const Case& c : cases) {
    XmlParseError error;
    EXPECT_EQ(XmlParseDocument(c.xml, std::string(c.xml).size(), error), nullptr) << c.xml;
    EXPECT_EQ(error.description, c.description) << c.xml;
    EXPECT_EQ(error.line, c.line) << c.xml;
    EXPECT_EQ(error.column, c.column) << c.xml;
  }
}

TEST(XmlParse, AFileParsesInChunksLikeTheSameBytesInMemory) {
  // Runs and tags that straddle the chunk boundaries must come out whole.
  std::string xml = "<?xml version=\"1.0\"?>\n<r>";
  // Each round adds three children to the root: a white space run, an item and an empty e. The
  // accented letter takes two bytes, so a chunk may also end in the middle of a character.
  for (int i = 0; i < 3000; ++i)
    xml += "\n  <item n=\"" + std::to_string(i) + "\">caf\xc3\xa9 " + std::to_string(i) + "</item><e/>";
  xml += std::string(150000, 'x') + "</r>\n";
  std::string path = MakeScratchFolder("chunks") + "/big.xml";
  WriteFile(path, xml);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  XmlParseError error;
  bool readFailed = true;
  XmlTree* fromFile = XmlParseFile(file, error, readFailed);
  std::fclose(file);
  ASSERT_NE(fromFile, nullptr) << error.description;
  EXPECT_FALSE(readFailed);
  std::string fileOutline;
  Outline(fromFile, 0, fileOutline);
  // The XML declaration is child 0 of the document, so the root is child 1.
  XmlTree* root = XmlTreeGetChildAt(fromFile, 1);
  // 9000 children come from the loop, and the long run of x makes one more, however many chunks it
  // was spread over.
  ASSERT_EQ(XmlTreeGetChildCount(root), 3 * 3000 + 1);
  EXPECT_EQ(XmlTreeGetChildAt(root, 3 * 3000)->node.string, std::string(150000, 'x'));
  XmlTreeRelease(fromFile);
  EXPECT_EQ(fileOutline, OutlineOf(xml));

  // A broken file reports like broken bytes, with the line counted across chunks.
  WriteFile(path, xml + "<junk/>");
  file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(XmlParseFile(file, error, readFailed), nullptr);
  std::fclose(file);
  EXPECT_FALSE(readFailed);
  EXPECT_EQ(error.description, "junk after document element");
  EXPECT_EQ(error.line, 3003);  // after the last line break
  EXPECT_EQ(error.column, 1);
}

TEST(XmlParse, AFileThatCannotBeReadIsNoParseError) {
  std::string folder = MakeScratchFolder("unreadable-parse");
  std::FILE* file = std::fopen(folder.c_str(), "rb");  // a folder opens but does not read
  ASSERT_NE(file, nullptr);
  XmlParseError error;
  // This marker shows that a failed read leaves the error record alone; readFailed is then the
  // only sign that tells it from a document that does not parse.
  error.description = "untouched";
  bool readFailed = false;
  EXPECT_EQ(XmlParseFile(file, error, readFailed), nullptr);
  std::fclose(file);
  EXPECT_TRUE(readFailed);
  EXPECT_EQ(error.description, "untouched");
}

TEST(XmlTreeLayer, ChildrenAreOrderedAndLinkedToTheirParent) {
  XmlTree* parent = XmlTreeCreate(XmlNodeMake(kXmlNodeElement, "p", nullptr));
  XmlTree* a = XmlTreeCreate(XmlNodeMake(kXmlNodeText, "a", nullptr));
  XmlTree* b = XmlTreeCreate(XmlNodeMake(kXmlNodeText, "b", nullptr));
  XmlTree* c = XmlTreeCreate(XmlNodeMake(kXmlNodeText, "c", nullptr));
  XmlTree* d = XmlTreeCreate(XmlNodeMake(kXmlNodeText, "d", nullptr));
  // The order is read afresh from the parent at each call, so it reflects every change made before
  // it.
  auto order = [&] {
    std::string s;
    for (int i = 0; i < XmlTreeGetChildCount(parent); ++i) s += XmlTreeGetChildAt(parent, i)->node.string;
    return s;
  };
  XmlTreeAppendChild(parent, a);
  XmlTreeAppendChild(parent, c);
  EXPECT_TRUE(XmlTreeInsertAfter(a, b));
  EXPECT_TRUE(XmlTreeInsertAfter(c, d));  // after the last child
  EXPECT_EQ(order(), "abcd");
  EXPECT_EQ(b->parent, parent);
  EXPECT_EQ(XmlTreeGetChildAt(parent, 4), nullptr);
  EXPECT_EQ(XmlTreeGetChildAt(parent, -1), nullptr);

  // Detaching unlinks b without freeing it. From here on the test holds it and has to release it
  // separately.
  XmlTreeDetach(b);
  EXPECT_EQ(order(), "acd");
  EXPECT_EQ(b->parent, nullptr);
  // A refused insertion must leave c where it was, which the unchanged order below confirms.
  EXPECT_FALSE(XmlTreeInsertAfter(b, c));  // no parent to insert into
  EXPECT_EQ(order(), "acd");
  EXPECT_FALSE(XmlTreeInsertAfter(a, a));

  XmlTreeAppendChild(b, d);  // moving takes it out of its old parent
  EXPECT_EQ(order(), "ac");
  EXPECT_EQ(d->parent, b);
  EXPECT_TRUE(XmlTreeInsertAfter(a, d));  // and back, out of b
  EXPECT_EQ(order(), "adc");
  EXPECT_EQ(XmlTreeGetChildCount(b), 0);

  // d has moved back under the parent by now, so releasing b must not touch it; the next check
  // still reads d's string.
  XmlTreeRelease(b);
  XmlTreeRelease(c);  // frees c and takes it out of the parent
  EXPECT_EQ(order(), "ad");
  XmlTreeRelease(parent);
}

// A null string and an empty one are different states and have to stay distinct through the
// getters.
TEST(XmlTreeLayer, NodesMayLackStringAndElementInfo) {
  XmlNode bare = XmlNodeMake(kXmlNodeElement, nullptr, nullptr);
  EXPECT_EQ(XmlNodeGetString(bare), nullptr);
  EXPECT_EQ(XmlNodeGetElementInfo(bare), nullptr);
  XmlElementInfo info;
  info.isEmpty = true;
  XmlNode full = XmlNodeMake(kXmlNodeElement, "", &info);
  EXPECT_STREQ(XmlNodeGetString(full), "");
  ASSERT_NE(XmlNodeGetElementInfo(full), nullptr);
  EXPECT_TRUE(XmlNodeGetElementInfo(full)->isEmpty);
}
