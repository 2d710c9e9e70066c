#include "XmlNodeTree.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "AssertionReport.h"

// Links are record numbers rather than pointers, which keeps a record at 32 bytes.
struct XmlTree {
  union {
    char inPlace[8];  // a string of up to 7 bytes and its terminating zero
    char* allocated;  // a longer one
  } string;
  uint32_t parent;
  uint32_t firstChild;
  uint32_t lastChild;
  uint32_t nextSibling;  // on a released record: the next released one
  uint32_t info;         // element-info number, 0 for none
  uint16_t chunk;        // the table chunk holding the record, from which its number follows
  uint8_t type;
  uint8_t flags;
};
static_assert(sizeof(XmlTree) == 32, "a node record is 32 bytes");

namespace {

const char kModule[] = "XmlNodeTree";

constexpr uint8_t kHasString = 1;
constexpr uint8_t kStringAllocated = 2;

// The table: chunks of 65,536 records (2 MiB), allocated as the trees grow and never
// moved or freed; released records are handed out again. Number 0 stands for no tree.
// A plain array holds the chunks, so nothing is destroyed at exit.
constexpr int kChunkShift = 16;
constexpr uint32_t kChunkRecords = 1u << kChunkShift;
constexpr uint64_t kMostRecords = uint64_t{1} << 32;  // chunk numbers are 16 bits
XmlTree* sChunks[kMostRecords / kChunkRecords];
uint64_t sNeverUsed = 1;  // lowest number not handed out yet
uint32_t sReleased = 0;   // first of the released records, linked through nextSibling
size_t sLive = 0;

// Element-info records. Every element without attributes shares one of eight
// records, numbered 1 to 8 by their flags, so a bare element costs its node alone;
// records with attributes are one allocation each, numbered from kFirstOwnInfo.
constexpr uint32_t kFirstOwnInfo = 9;
const XmlElementInfo sBareInfos[8] = {
    {false, false, false}, {true, false, false}, {false, true, false}, {true, true, false},
    {false, false, true},  {true, false, true},  {false, true, true},  {true, true, true},
};
std::vector<XmlElementInfo*> sOwnInfos;  // number kFirstOwnInfo + i at i; null when free
std::vector<uint32_t> sFreeInfoNumbers;

uint32_t BareInfoNumber(bool hasAttributes, bool hasAttributeOrder, bool isEmpty) {
  return 1 + (hasAttributes ? 1 : 0) + (hasAttributeOrder ? 2 : 0) + (isEmpty ? 4 : 0);
}

XmlTree* At(uint32_t number) {
  if (number == 0) return nullptr;
  return sChunks[number >> kChunkShift] + (number & (kChunkRecords - 1));
}

uint32_t NumberOf(const XmlTree* tree) {
  if (tree == nullptr) return 0;
  return (static_cast<uint32_t>(tree->chunk) << kChunkShift) |
         static_cast<uint32_t>(tree - sChunks[tree->chunk]);
}

// A cleared record. Records not in use are poisoned for AddressSanitizer, so a tree
// used after its release is reported until its record is handed out again.
XmlTree* NewRecord() {
  uint32_t number = sReleased;
  if (number != 0) {
    ASAN_UNPOISON_MEMORY_REGION(At(number), sizeof(XmlTree));
    sReleased = At(number)->nextSibling;
  } else {
    FRAMEWRIGHT_REQUIRE(sNeverUsed < kMostRecords, "-(nodes < 2^32)", kModule);
    number = static_cast<uint32_t>(sNeverUsed++);
    if (sChunks[number >> kChunkShift] == nullptr) {
      // Pages of the chunk become resident only as records are used.
      void* chunk = ::operator new(sizeof(XmlTree) * kChunkRecords);
      ASAN_POISON_MEMORY_REGION(chunk, sizeof(XmlTree) * kChunkRecords);
      sChunks[number >> kChunkShift] = static_cast<XmlTree*>(chunk);
    }
    ASAN_UNPOISON_MEMORY_REGION(At(number), sizeof(XmlTree));
  }
  XmlTree* tree = At(number);
  *tree = XmlTree{};
  tree->chunk = static_cast<uint16_t>(number >> kChunkShift);
  ++sLive;
  return tree;
}

XmlElementInfo* OwnInfo(uint32_t number) { return sOwnInfos[number - kFirstOwnInfo]; }

const XmlElementInfo* InfoOf(const XmlTree* tree) {
  if (tree->info == 0) return nullptr;
  if (tree->info < kFirstOwnInfo) return &sBareInfos[tree->info - 1];
  return OwnInfo(tree->info);
}

size_t CopiedLength(const char* string) { return string == nullptr ? 0 : std::strlen(string) + 1; }

const char* CopyInto(char*& at, const char* string) {
  if (string == nullptr) return nullptr;
  size_t length = std::strlen(string) + 1;
  char* copy = at;
  std::memcpy(copy, string, length);
  at += length;
  return copy;
}

// The number of a record with the flags and attribute count of `shape` whose attribute i
// is attributeAt(i): the record, its attribute list and their strings in one allocation.
template <typename AttributeAt>
uint32_t NewInfo(const XmlElementInfo& shape, AttributeAt attributeAt) {
  if (shape.attributeCount <= 0)
    return BareInfoNumber(shape.hasAttributes, shape.hasAttributeOrder, shape.isEmpty);
  size_t count = static_cast<size_t>(shape.attributeCount);
  size_t bytes = sizeof(XmlElementInfo) + count * sizeof(XmlAttribute);
  for (size_t i = 0; i < count; ++i) {
    XmlAttribute attribute = attributeAt(i);
    bytes += CopiedLength(attribute.name) + CopiedLength(attribute.value);
  }
  char* block = static_cast<char*>(::operator new(bytes));
  XmlElementInfo* copy = new (block) XmlElementInfo(shape);
  XmlAttribute* attributes = reinterpret_cast<XmlAttribute*>(block + sizeof(XmlElementInfo));
  char* strings = reinterpret_cast<char*>(attributes + count);
  for (size_t i = 0; i < count; ++i) {
    XmlAttribute attribute = attributeAt(i);
    attributes[i].name = CopyInto(strings, attribute.name);
    attributes[i].value = CopyInto(strings, attribute.value);
  }
  copy->attributes = attributes;

  uint32_t number;
  if (!sFreeInfoNumbers.empty()) {
    number = sFreeInfoNumbers.back();
    sFreeInfoNumbers.pop_back();
    sOwnInfos[number - kFirstOwnInfo] = copy;
  } else {
    number = kFirstOwnInfo + static_cast<uint32_t>(sOwnInfos.size());
    sOwnInfos.push_back(copy);
  }
  return number;
}

void FreeInfo(uint32_t number) {
  if (number < kFirstOwnInfo) return;
  ::operator delete(OwnInfo(number));
  sOwnInfos[number - kFirstOwnInfo] = nullptr;
  sFreeInfoNumbers.push_back(number);
}

void SetString(XmlTree* tree, const char* string) {
  if (string == nullptr) return;
  tree->flags |= kHasString;
  size_t length = std::strlen(string) + 1;
  if (length <= sizeof tree->string.inPlace) {
    std::memcpy(tree->string.inPlace, string, length);
  } else {
    tree->string.allocated = new char[length];
    std::memcpy(tree->string.allocated, string, length);
    tree->flags |= kStringAllocated;
  }
}

void FreeRecord(XmlTree* tree) {
  if ((tree->flags & kStringAllocated) != 0) delete[] tree->string.allocated;
  FreeInfo(tree->info);
  uint32_t number = NumberOf(tree);
  tree->nextSibling = sReleased;
  sReleased = number;
  --sLive;
  ASAN_POISON_MEMORY_REGION(tree, sizeof(XmlTree));
}

}  // namespace

XmlTree* XmlTreeCreate(int type, const char* string, const XmlElementInfo* info) {
  XmlTree* tree = NewRecord();
  tree->type = static_cast<uint8_t>(type);
  SetString(tree, string);
  if (info != nullptr) tree->info = NewInfo(*info, [info](size_t i) { return info->attributes[i]; });
  return tree;
}

XmlTree* XmlTreeCreateElement(const char* name, const char* const* namesAndValues, bool isEmpty) {
  XmlElementInfo shape;
  shape.hasAttributes = true;
  shape.hasAttributeOrder = true;
  shape.isEmpty = isEmpty;
  while (namesAndValues[2 * shape.attributeCount] != nullptr) ++shape.attributeCount;
  XmlTree* tree = NewRecord();
  tree->type = kXmlNodeElement;
  SetString(tree, name);
  tree->info = NewInfo(shape, [namesAndValues](size_t i) {
    return XmlAttribute{namesAndValues[2 * i], namesAndValues[2 * i + 1]};
  });
  return tree;
}

int XmlTreeGetType(const XmlTree* tree) { return tree->type; }

const char* XmlTreeGetString(const XmlTree* tree) {
  if ((tree->flags & kHasString) == 0) return nullptr;
  return (tree->flags & kStringAllocated) != 0 ? tree->string.allocated : tree->string.inPlace;
}

const XmlElementInfo* XmlTreeGetElementInfo(const XmlTree* tree) { return InfoOf(tree); }

void XmlTreeSetElementEmpty(XmlTree* tree, bool isEmpty) {
  if (tree->info == 0) return;
  if (tree->info >= kFirstOwnInfo) {
    OwnInfo(tree->info)->isEmpty = isEmpty;
    return;
  }
  const XmlElementInfo& bare = sBareInfos[tree->info - 1];
  tree->info = BareInfoNumber(bare.hasAttributes, bare.hasAttributeOrder, isEmpty);
}

int XmlAttributeFind(const XmlElementInfo& info, const char* name) {
  for (int i = 0; i < info.attributeCount; ++i) {
    if (std::strcmp(info.attributes[i].name, name) == 0) return i;
  }
  return -1;
}

const char* XmlAttributeGet(const XmlElementInfo& info, const char* name) {
  if (!info.hasAttributes) return nullptr;
  int at = XmlAttributeFind(info, name);
  return at < 0 ? nullptr : info.attributes[at].value;
}

XmlTree* XmlTreeGetParent(const XmlTree* tree) { return At(tree->parent); }

XmlTree* XmlTreeGetFirstChild(const XmlTree* tree) { return At(tree->firstChild); }

XmlTree* XmlTreeGetNextSibling(const XmlTree* tree) { return At(tree->nextSibling); }

int XmlTreeGetChildCount(const XmlTree* tree) {
  int count = 0;
  for (uint32_t child = tree->firstChild; child != 0; child = At(child)->nextSibling) ++count;
  return count;
}

XmlTree* XmlTreeGetChildAt(const XmlTree* tree, int index) {
  if (index < 0) return nullptr;
  XmlTree* child = XmlTreeGetFirstChild(tree);
  for (; child != nullptr && index > 0; --index) child = XmlTreeGetNextSibling(child);
  return child;
}

void XmlTreeDetach(XmlTree* tree) {
  XmlTree* parent = At(tree->parent);
  if (parent == nullptr) return;
  uint32_t self = NumberOf(tree);
  uint32_t before = 0;
  if (parent->firstChild == self) {
    parent->firstChild = tree->nextSibling;
  } else {
    before = parent->firstChild;
    while (At(before)->nextSibling != self) before = At(before)->nextSibling;
    At(before)->nextSibling = tree->nextSibling;
  }
  if (parent->lastChild == self) parent->lastChild = before;
  tree->parent = 0;
  tree->nextSibling = 0;
}

void XmlTreeAppendChild(XmlTree* parent, XmlTree* child) {
  XmlTreeDetach(child);
  uint32_t self = NumberOf(child);
  if (parent->lastChild != 0) {
    At(parent->lastChild)->nextSibling = self;
  } else {
    parent->firstChild = self;
  }
  parent->lastChild = self;
  child->parent = NumberOf(parent);
}

bool XmlTreeInsertAfter(XmlTree* sibling, XmlTree* newTree) {
  XmlTree* parent = At(sibling->parent);
  if (parent == nullptr || newTree == sibling) return false;
  XmlTreeDetach(newTree);
  uint32_t self = NumberOf(newTree);
  newTree->nextSibling = sibling->nextSibling;
  sibling->nextSibling = self;
  newTree->parent = sibling->parent;
  if (parent->lastChild == NumberOf(sibling)) parent->lastChild = self;
  return true;
}

void XmlTreeRelease(XmlTree* tree) {
  if (tree == nullptr) return;
  XmlTreeDetach(tree);
  // Without recursion or a stack: each record's children go in front of the records
  // still to free, linked through the siblings, so no shape of tree needs more memory.
  uint32_t pending = NumberOf(tree);
  while (pending != 0) {
    XmlTree* record = At(pending);
    pending = record->nextSibling;
    if (record->firstChild != 0) {
      At(record->lastChild)->nextSibling = pending;
      pending = record->firstChild;
    }
    FreeRecord(record);
  }
}

size_t XmlTreeCountLive() { return sLive; }
