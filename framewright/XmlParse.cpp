#include "XmlParse.h"

#include <expat.h>

namespace {

struct ParseState {
  XML_Parser parser = nullptr;
  XmlTree* current = nullptr;
  std::string pendingText;
  int depth = 0;
  int doctypeLevel = 0;  // inside the document type, events make no nodes
  bool tooDeep = false;
  long tooDeepLine = 0;
  long tooDeepColumn = 0;
};

bool IsXmlWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void AppendLeaf(ParseState& state, int type, const char* string) {
  XmlTreeAppendChild(state.current, XmlTreeCreate(XmlNodeMake(type, string, nullptr)));
}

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
  if (++state.depth > kXmlMaxElementDepth) {
    state.tooDeep = true;
    state.tooDeepLine = static_cast<long>(XML_GetCurrentLineNumber(state.parser));
    state.tooDeepColumn = static_cast<long>(XML_GetCurrentColumnNumber(state.parser)) + 1;
    XML_StopParser(state.parser, XML_FALSE);
    return;
  }
  XmlElementInfo info;
  info.hasAttributes = true;
  info.hasAttributeOrder = true;
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    info.attributes[attributes[i]] = attributes[i + 1];
    info.attributeOrder.emplace_back(attributes[i]);
  }
  // Remembered in the flag until the end tag tells whether the tag closed itself.
  info.isEmpty = XML_GetCurrentByteCount(state.parser) > 0;
  XmlTree* element = XmlTreeCreate(XmlNodeMake(kXmlNodeElement, name, &info));
  XmlTreeAppendChild(state.current, element);
  state.current = element;
}

void XMLCALL OnEndElement(void* data, const XML_Char*) {
  ParseState& state = *static_cast<ParseState*>(data);
  FlushText(state);
  // Expat reports the end of a self-closing tag with no bytes of its own. Inside
  // an internal entity both events have none, and the tag form cannot be seen.
  XmlElementInfo& info = state.current->node.elementInfo;
  info.isEmpty = info.isEmpty && XML_GetCurrentByteCount(state.parser) == 0;
  state.current = state.current->parent;
  --state.depth;
}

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
  AppendLeaf(state, kXmlNodeInstruction, "xml");
}

void XMLCALL OnComment(void* data, const XML_Char* text) {
  ParseState& state = *static_cast<ParseState*>(data);
  if (state.doctypeLevel > 0) return;
  FlushText(state);
  AppendLeaf(state, kXmlNodeComment, text);
}

void XMLCALL OnStartDoctype(void* data, const XML_Char* name, const XML_Char*, const XML_Char*,
                            int) {
  ParseState& state = *static_cast<ParseState*>(data);
  FlushText(state);
  AppendLeaf(state, kXmlNodeDocumentType, name);
  ++state.doctypeLevel;
}

void XMLCALL OnEndDoctype(void* data) {
  ParseState& state = *static_cast<ParseState*>(data);
  --state.doctypeLevel;
}

}  // namespace

XmlTree* XmlParseDocument(const char* bytes, size_t length, XmlParseError& error) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) {
    error.description = "out of memory";
    error.line = 0;
    error.column = 0;
    return nullptr;
  }
  XmlTree* document = XmlTreeCreate(XmlNodeMake(kXmlNodeDocument, "", nullptr));
  ParseState state;
  state.parser = parser;
  state.current = document;
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, OnStartElement, OnEndElement);
  XML_SetCharacterDataHandler(parser, OnCharacters);
  XML_SetProcessingInstructionHandler(parser, OnInstruction);
  XML_SetXmlDeclHandler(parser, OnXmlDeclaration);
  XML_SetCommentHandler(parser, OnComment);
  XML_SetDoctypeDeclHandler(parser, OnStartDoctype, OnEndDoctype);
  // No external entity handler is set, so external entities are never read.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

  bool ok = true;
  size_t done = 0;
  do {
    size_t chunk = length - done < (1u << 20) ? length - done : (1u << 20);
    bool last = done + chunk == length;
    if (XML_Parse(parser, bytes + done, static_cast<int>(chunk), last) != XML_STATUS_OK) {
      ok = false;
      break;
    }
    done += chunk;
  } while (done < length);

  if (ok) {
    FlushText(state);
  } else if (state.tooDeep) {
    error.description =
        "elements nested deeper than " + std::to_string(kXmlMaxElementDepth) + " levels";
    error.line = state.tooDeepLine;
    error.column = state.tooDeepColumn;
  } else {
    error.description = XML_ErrorString(XML_GetErrorCode(parser));
    error.line = static_cast<long>(XML_GetCurrentLineNumber(parser));
    error.column = static_cast<long>(XML_GetCurrentColumnNumber(parser)) + 1;
  }
  XML_ParserFree(parser);
  if (!ok) {
    XmlTreeRelease(document);
    return nullptr;
  }
  return document;
}
