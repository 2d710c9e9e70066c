// Colours, string pieces and the indented tree dump.
#include <gtest/gtest.h>

#include <string>

#include "Console.h"
#include "TestSupport.h"
#include "XMLTree.h"
#include "XmlNodeTree.h"

namespace {

std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The printer's exact bytes for one attribute, without any column count. The tests below therefore
// work out the padding by hand and add it with Spaces.
std::string Attribute(const std::string& name, const std::string& value) {
  return "  " + kRed + name + kCyan + " = " + kBlack + value;
}

std::string Printed(const XmlTree* tree, int indent) {
  return CapturedConsole([&] { PrettyPrintXMLTree(tree, indent); });
}

// Makes a node directly and not through the parser, so a test can pick any type and even a null
// string. The node has no element info, no parent and no children.
std::string PrintedLeaf(int type, const char* string, int indent) {
  XmlTree* tree = XmlTreeCreate(type, string, nullptr);
  std::string out = Printed(tree, indent);
  XmlTreeRelease(tree);
  return out;
}

// The root element of `xml` printed at `indent`.
std::string PrintedRoot(const std::string& xml, int indent) {
  XmlTree* document = ParseOrFail(xml);
  // ParseOrFail has already recorded the failure; this only keeps the calls below from using a
  // null document.
  if (document == nullptr) return "";
  std::string out = Printed(XmlTreeGetChildAt(document, 0), indent);
  XmlTreeRelease(document);
  return out;
}

}  // namespace

// The colour number is added to 30 in the sequence: 0, 4 and 6 give 30, 34 and 36. The column
// stays at 2 after "ab" because these bytes do not show.
TEST(TermColour, WritesTheForegroundSequenceWithoutMovingTheColumn) {
  ConsoleRedirectForTest("");
  ConsolePrint("ab");
  SetTermForeColour(0);
  SetTermForeColour(4);
  SetTermForeColour(6);
  EXPECT_EQ(ConsoleColumn(), 2);
  EXPECT_EQ(ConsoleTakeOutput(), "ab" + kBlack + kBlue + kCyan);
  ConsoleRestoreStandardStreams();
}

TEST(PrintCFString, NullPrintsItsMarkAndEndsTheLine) {
  ConsoleRedirectForTest("");
  ConsolePrint("x");
  // A null string is printed as "[NULL];" with a line break, which brings the column from 1 back
  // to 0. The empty string after it prints nothing, so null and empty can be told apart.
  PrintCFString(nullptr);
  EXPECT_EQ(ConsoleColumn(), 0);
  PrintCFString("");
  PrintCFString("Fen\xc3\xaatre \xe2\x80\x93 \xf0\x9f\x98\x80");  // UTF-8 as it is, no line break
  // Seven letters, a space, the dash, a space and the emoji make 11 columns from 18 bytes.
  EXPECT_EQ(ConsoleColumn(), 11);
  EXPECT_EQ(ConsoleTakeOutput(), "x[NULL];\nFen\xc3\xaatre \xe2\x80\x93 \xf0\x9f\x98\x80");
  ConsoleRestoreStandardStreams();
}

TEST(PrintCFString, LongStringsGoOutInPiecesOf255CharactersCutBetweenCharacters) {
  // 600 characters of one to four bytes each.
  const char* characters[] = {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  std::string text;
  // Mixes the four lengths irregularly, starting with one, four and three bytes, so cuts at a
  // fixed number of bytes would soon fall inside a character.
  for (int i = 0; i < 600; ++i) text += characters[(i * 7 + i / 3) % 4];
  size_t start = 0;
  std::vector<int> lengths;
  while (start < text.size()) {
    // Stops the test if the pieces become too many; three are expected. With the check on end
    // below, the loop cannot run forever.
    ASSERT_LT(lengths.size(), 4u);
    size_t end = PrintPieceEnd(text, start);
    ASSERT_GT(end, start);
    int count = 0;
    // Counts the bytes that begin a character, which gives the number of characters in the piece.
    for (size_t i = start; i < end; ++i) count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    lengths.push_back(count);
    // The last piece ends with the text, where no further character begins.
    if (end < text.size()) {
      EXPECT_NE(static_cast<unsigned char>(text[end]) & 0xC0, 0x80);  // cut between characters
    }
    start = end;
  }
  // The limit is in characters: 600 = 255 + 255 + 90, whatever number of bytes each piece takes.
  EXPECT_EQ(lengths, (std::vector<int>{255, 255, 90}));

  ConsoleRedirectForTest("");
  PrintCFString(text.c_str());
  // The column carries on from piece to piece, so the cuts cannot be seen in the result.
  EXPECT_EQ(ConsoleColumn(), 600);
  EXPECT_EQ(ConsoleTakeOutput(), text);  // nothing between the pieces
  ConsoleRestoreStandardStreams();
}

// Attributes keep the order of the source, b before a, and each level starts four columns further
// in. The line breaks between the tags are whitespace nodes and leave no trace, and "&amp;" has
// already become "&" in the tree.
TEST(PrettyPrint, ElementsShowNameAttributesInOrderAndChildrenFurtherIn) {
  std::string out = PrintedRoot("<r b=\"2\" a=\"1\">\n  <t>Hi &amp; bye</t>\n  <u><v>x</v></u>\n</r>", 0);
  EXPECT_EQ(out, kBlue + "r" + kBlack + Attribute("b", "2") + Attribute("a", "1") + "\n" + "    " + kBlue +
                     "t" + kBlack + "\n" + "        " + kGreen + "Hi & bye" + kBlack + "\n" + "    " + kBlue +
                     "u" + kBlack + "\n" + "        " + kBlue + "v" + kBlack + "\n" + "            " +
                     kGreen + "x" + kBlack + "\n")
      << Visible(out);
}

// The dot goes at column 75 counted from 0. "window" takes 6 columns and "  key = x" takes 9, so
// 75 - 15 = 60 spaces follow; with the two-character value it is 59.
TEST(PrettyPrint, EmptyElementsEndWithADotInColumn76) {
  struct Case {
    const char* xml;
    std::string line;
  };
  std::string longValue(70, 'v');
  std::string exact(68, 'w');  // "e  k = " and 68 more reach column 75 exactly
  const Case cases[] = {
      {"<window key=\"x\"/>", kBlue + "window" + kBlack + Attribute("key", "x") + Spaces(60) + ".\n"},
      // Characters, not bytes, count: "é€" is two columns.
      {"<window key=\"\xc3\xa9\xe2\x82\xac\"/>",
       kBlue + "window" + kBlack + Attribute("key", "\xc3\xa9\xe2\x82\xac") + Spaces(59) + ".\n"},
      {"<e/>", kBlue + "e" + kBlack + Spaces(74) + ".\n"},
  };
  for (const Case& c : cases) {
    std::string out = PrintedRoot(c.xml, 0);
    EXPECT_EQ(out, c.line) << Visible(out);
  }
  std::string atColumn = PrintedRoot("<e k=\"" + exact + "\"/>", 0);
  EXPECT_EQ(atColumn, kBlue + "e" + kBlack + Attribute("k", exact) + ".\n") << Visible(atColumn);
  // 4 + 7 + 70 = 81 is already past the dot's column, so the dot follows the value directly, with
  // no space and no new line.
  std::string past = PrintedRoot("<e k=\"" + longValue + "\"/>", 4);
  EXPECT_EQ(past, "    " + kBlue + "e" + kBlack + Attribute("k", longValue) + ".\n");
  // The padding counts the indent; an element with children is padded on its own line.
  std::string nested = PrintedRoot("<e>\n<f/></e>", 4);
  EXPECT_EQ(nested,
            "    " + kBlue + "e" + kBlack + "\n" + Spaces(8) + kBlue + "f" + kBlack + Spaces(66) + ".\n")
      << Visible(nested);
}

// The string is followed by two spaces, then padding, then the label. With an end column of c the
// label starts at (c / 16 + 1) * 16, so 17 gives 32 and 15 spaces. Comment, document type and
// CDATA nodes share the label "[?]".
TEST(PrettyPrint, LabelledNodesPadToTheNextMultipleOf16) {
  struct Case {
    int type;
    const char* string;
    int indent;
    std::string out;
  };
  const Case cases[] = {
      // 4 + 10 + 2 = 16, already a multiple: a full 16 more.
      {kXmlNodeInstruction, "abcdefghij", 4, "    abcdefghij  " + Spaces(16) + "[processing instruction]\n"},
      {kXmlNodeInstruction, "abcdefghijk", 4,
       "    abcdefghijk  " + Spaces(15) + "[processing instruction]\n"},
      {kXmlNodeInstruction,
       "\xc3\xa9"
       "bcdefghij",
       4,
       "    \xc3\xa9"
       "bcdefghij  " +
           Spaces(16) + "[processing instruction]\n"},
      {kXmlNodeEntity, "amp", 0, "amp  " + Spaces(11) + "[entity]\n"},
      {kXmlNodeDocument, "", 0, "  " + Spaces(14) + "[document]\n"},
      {kXmlNodeComment, " note ", 8, Spaces(8) + " note   " + Spaces(16) + "[?]\n"},
      {kXmlNodeDocumentType, "archive", 0, "archive  " + Spaces(7) + "[?]\n"},
      {kXmlNodeCData, "x", 20, Spaces(20) + "x  " + Spaces(9) + "[?]\n"},
      // A missing string ends the line itself; the padding then starts afresh.
      {kXmlNodeInstruction, nullptr, 4, "    [NULL];\n  " + Spaces(14) + "[processing instruction]\n"},
  };
  for (const Case& c : cases) {
    std::string out = PrintedLeaf(c.type, c.string, c.indent);
    EXPECT_EQ(out, c.out) << c.type << " " << (c.string ? c.string : "(null)");
  }
}

TEST(PrettyPrint, WhitespaceNodesPrintNothingAtAll) {
  EXPECT_EQ(PrintedLeaf(kXmlNodeWhitespace, "\n    ", 8), "");
  // The b element holds only a line break. It was not written as self-closing, so it gets neither
  // a dot nor a line for its content.
  std::string out = PrintedRoot("<r>\n\t<a/>\n\t\t \n<b>\n</b>\n</r>", 0);
  EXPECT_EQ(out, kBlue + "r" + kBlack + "\n" + "    " + kBlue + "a" + kBlack + Spaces(70) + ".\n" + "    " +
                     kBlue + "b" + kBlack + "\n")
      << Visible(out);
}

// Prints from the document node, not from the root element, so the document takes the first line
// and the other nodes start at indent 4.
TEST(PrettyPrint, WholeDocumentWithDeclarationAndNonAsciiTitle) {
  XmlTree* document = ParseOrFail(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE s>\n<!--x-->\n"
      "<s key=\"title\">Fen\xc3\xaatre \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac</s>");
  ASSERT_NE(document, nullptr);
  std::string out = Printed(document, 0);
  // The document's string is empty: its two spaces and 14 of padding make the 16. For "xml", 4 + 3
  // + 2 = 9 columns leave 7 more, and the 9 written here include the two spaces.
  EXPECT_EQ(out, Spaces(16) + "[document]\n" + "    xml" + Spaces(9) + "[processing instruction]\n" +
                     "    s" + Spaces(11) + "[?]\n" + "    x" + Spaces(11) + "[?]\n" + "    " + kBlue + "s" +
                     kBlack + Attribute("key", "title") + "\n" + "        " + kGreen +
                     "Fen\xc3\xaatre \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac" + kBlack + "\n")
      << Visible(out);
  XmlTreeRelease(document);
}

TEST(PrettyPrint, MissingInfoOrValueStillPrints) {
  XmlTree* bare = XmlTreeCreate(kXmlNodeElement, "bare", nullptr);
  // Without element info there are no attributes and no mark of an empty element, so only the name
  // and the line break remain.
  EXPECT_EQ(Printed(bare, 0), kBlue + "bare" + kBlack + "\n");
  XmlTreeRelease(bare);

  // The value is there to prove that it is not used: with hasAttributes left unset, the printer
  // must show the missing-string mark and not "unseen".
  const XmlAttribute gone[] = {{"gone", "unseen"}};
  XmlElementInfo info;
  info.hasAttributeOrder = true;  // named in the order, but no dictionary
  info.attributeCount = 1;
  info.attributes = gone;
  XmlTree* odd = XmlTreeCreate(kXmlNodeElement, "odd", &info);
  EXPECT_EQ(Printed(odd, 0), kBlue + "odd" + kBlack + Attribute("gone", "[NULL];\n") + "\n");
  XmlTreeRelease(odd);

  // A null tree prints nothing, not even the mark that a null string gets.
  EXPECT_EQ(Printed(nullptr, 0), "");
}
