/*
 * Expat drives a tree builder: its callbacks turn parse events into nodes and hang them under the
 * element open at that moment. Both entry points follow one sequence: BeginParse makes the parser
 * and the document root, a loop feeds bytes, and FinishParse frees the parser and gives back the
 * tree or null. Characters gather in the shared ParseState until a later event or the end of input
 * calls FlushText, so a callback that adds or closes a node must flush first or the text lands in
 * the wrong place. Expat keeps a pointer to the state, which therefore has to outlive the parser.
 */
#include "XmlParse.h"

#include <expat.h>

#include <string>

namespace {

// 65536 bytes a step, which fits the int lengths expat takes however long the document is.
constexpr size_t kChunkBytes = 1 << 16;

struct ParseState {
  XML_Parser parser = nullptr;
  XmlTree* document = nullptr;
  // Receives new nodes: the document at first, then the innermost open element.
  XmlTree* current = nullptr;
  // Expat may split one run of characters over several calls, for instance at line ends or chunk
  // borders; joining them here makes one node of it.
  std::string pendingText;
  int depth = 0;
  int doctypeLevel = 0;  // inside the document type, events make no nodes
  // Kept apart from expat's own error, which after a stop would say only that parsing was aborted.
  bool tooDeep = false;
  long tooDeepLine = 0;
  long tooDeepColumn = 0;
};

bool IsXmlWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void AppendLeaf(ParseState& state, int type, const char* string) {
  XmlTreeAppendChild(state.current, XmlTreeCreate(type, string, nullptr));
}

// Turns the gathered characters into one node: "\n  " gives whitespace, "\n a" gives text with its
// white space kept. With nothing gathered it adds no node, so adjacent tags get no empty text
// between them.
void FlushText(ParseState& state) {
  if (state.pendingText.empty()) return;
  bool whitespace = true;
  for (char c : state.pendingText) {
    if (!IsXmlWhitespace(c)) {
      whitespace = false;
      break;
    }
  }
  AppendLeaf(state, whitespace ? kXmlNodeWhitespace : kXmlNodeText, state.pendingText.c_str());
  state.pendingText.clear();
}

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  ParseState& state = *static_cast<ParseState*>(data);
  FlushText(state);
  // Counted before the element is made: level 1000 still passes, and the start tag of level 1001
  // stops the parser without adding a node.
  if (++state.depth > kXmlMaxElementDepth) {
    state.tooDeep = true;
    state.tooDeepLine = static_cast<long>(XML_GetCurrentLineNumber(state.parser));
    // Expat counts columns from 0 but lines from 1, so only the column is raised.
    state.tooDeepColumn = static_cast<long>(XML_GetCurrentColumnNumber(state.parser)) + 1;
    XML_StopParser(state.parser, XML_FALSE);
    return;
  }
  // Expat has already refused a name given twice. Whether the tag closed itself is
  // remembered in the empty flag until the end tag tells.
  XmlTree* element = XmlTreeCreateElement(name, attributes, XML_GetCurrentByteCount(state.parser) > 0);
  XmlTreeAppendChild(state.current, element);
  state.current = element;
}

void XMLCALL OnEndElement(void* data, const XML_Char*) {
  ParseState& state = *static_cast<ParseState*>(data);
  FlushText(state);
  // Expat reports the end of a self-closing tag with no bytes of its own. Inside
  // an internal entity both events have none, and the tag form cannot be seen.
  bool wasEmpty = XmlTreeGetElementInfo(state.current)->isEmpty;
  // For <a/> the start event spans 4 bytes and the end event 0, so the flag stays true; for
  // <a></a> the end event spans 4 bytes and clears it.
  XmlTreeSetElementEmpty(state.current, wasEmpty && XML_GetCurrentByteCount(state.parser) == 0);
  state.current = XmlTreeGetParent(state.current);
  --state.depth;
}

// The text has no terminator, so the length counts. CDATA sections have no handler of their own
// and arrive here too: a<![CDATA[b]]>&amp;c gathers as "ab&c".
void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
  ParseState& state = *static_cast<ParseState*>(data);
  if (state.doctypeLevel == 0) state.pendingText.append(text, static_cast<size_t>(length));
}

void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char*) {
  ParseState& state = *static_cast<ParseState*>(data);
  if (state.doctypeLevel > 0) return;
  FlushText(state);
  AppendLeaf(state, kXmlNodeInstruction, target);
}

void XMLCALL OnXmlDeclaration(void* data, const XML_Char* version, const XML_Char*, int) {
  ParseState& state = *static_cast<ParseState*>(data);
  if (version == nullptr) return;  // a text declaration of an entity, not of the document
  FlushText(state);
  // Expat does not pass the declaration to the instruction handler, so its node is made here;
  // version, encoding and standalone are dropped.
  AppendLeaf(state, kXmlNodeInstruction, "xml");
}

void XMLCALL OnComment(void* data, const XML_Char* text) {
  ParseState& state = *static_cast<ParseState*>(data);
  if (state.doctypeLevel > 0) return;
  FlushText(state);
  AppendLeaf(state, kXmlNodeComment, text);
}

void XMLCALL OnStartDoctype(void* data, const XML_Char* name, const XML_Char*, const XML_Char*, int) {
  ParseState& state = *static_cast<ParseState*>(data);
  FlushText(state);
  AppendLeaf(state, kXmlNodeDocumentType, name);
  ++state.doctypeLevel;
}

void XMLCALL OnEndDoctype(void* data) {
  ParseState& state = *static_cast<ParseState*>(data);
  --state.doctypeLevel;
}

bool BeginParse(ParseState& state, XmlParseError& error) {
  state.parser = XML_ParserCreate(nullptr);
  if (state.parser == nullptr) {
    error.description = "out of memory";
    error.line = 0;
    error.column = 0;
    return false;
  }
  state.document = XmlTreeCreate(kXmlNodeDocument, "", nullptr);
  state.current = state.document;
  XML_SetUserData(state.parser, &state);
  XML_SetElementHandler(state.parser, OnStartElement, OnEndElement);
  XML_SetCharacterDataHandler(state.parser, OnCharacters);
  XML_SetProcessingInstructionHandler(state.parser, OnInstruction);
  XML_SetXmlDeclHandler(state.parser, OnXmlDeclaration);
  XML_SetCommentHandler(state.parser, OnComment);
  XML_SetDoctypeDeclHandler(state.parser, OnStartDoctype, OnEndDoctype);
  // No external entity handler is set, so external entities are never read.
  XML_SetParamEntityParsing(state.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  return true;
}

// The tree when every chunk parsed; otherwise null, with `error` filled in when
// the parser found the fault.
XmlTree* FinishParse(ParseState& state, bool parsed, XmlParseError& error) {
  if (parsed) {
    FlushText(state);
  } else if (state.tooDeep) {
    error.description = "elements nested deeper than " + std::to_string(kXmlMaxElementDepth) + " levels";
    error.line = state.tooDeepLine;
    error.column = state.tooDeepColumn;
  } else {
    const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(state.parser));
    // Expat has no message for the code that means no error, which can be the state here after a
    // failed read.
    error.description = text != nullptr ? text : "parsing stopped";
    error.line = static_cast<long>(XML_GetCurrentLineNumber(state.parser));
    error.column = static_cast<long>(XML_GetCurrentColumnNumber(state.parser)) + 1;
  }
  // The error code and position above are read from the parser, so it can be freed only now.
  XML_ParserFree(state.parser);
  if (!parsed) {
    XmlTreeRelease(state.document);
    return nullptr;
  }
  return state.document;
}

}  // namespace

XmlTree* XmlParseDocument(const char* bytes, size_t length, XmlParseError& error) {
  ParseState state;
  if (!BeginParse(state, error)) return nullptr;
  bool parsed = true;
  size_t done = 0;
  // Runs once even for zero bytes, so that expat gets a final call and reports the missing root.
  // 70000 bytes go in as 65536 and then 4464, the second marked last.
  do {
    size_t chunk = length - done < kChunkBytes ? length - done : kChunkBytes;
    bool last = done + chunk == length;
    if (XML_Parse(state.parser, bytes + done, static_cast<int>(chunk), last) != XML_STATUS_OK) {
      parsed = false;
      break;
    }
    done += chunk;
  } while (done < length);
  return FinishParse(state, parsed, error);
}

XmlTree* XmlParseFile(std::FILE* file, XmlParseError& error, bool& readFailed) {
  readFailed = false;
  ParseState state;
  if (!BeginParse(state, error)) return nullptr;
  bool parsed = true;
  for (;;) {
    // The buffer belongs to expat; reading straight into it saves a copy.
    void* buffer = XML_GetBuffer(state.parser, static_cast<int>(kChunkBytes));
    if (buffer == nullptr) {
      parsed = false;
      break;
    }
    size_t n = std::fread(buffer, 1, kChunkBytes, file);
    if (std::ferror(file)) {
      readFailed = true;
      parsed = false;
      break;
    }
    // A file of exactly 65536 bytes fills the first read and is not yet last; the next read gives
    // 0 bytes at the end of the file and closes the parse.
    bool last = n < kChunkBytes && std::feof(file);
    if (XML_ParseBuffer(state.parser, static_cast<int>(n), last) != XML_STATUS_OK) {
      parsed = false;
      break;
    }
    if (last) break;
  }
  XmlParseError parseError;
  XmlTree* document = FinishParse(state, parsed, parseError);
  if (!readFailed) error = parseError;  // a read fault is no parse error
  return document;
}
