#pragma once
// The records the full-text engine exchanges with its caller, in their 8-bit byte layout
// (one byte per Windows-1252 character). Texts in them are fixed width, not NUL-ended,
// unless a field says otherwise.
#include <cstddef>
#include <cstdint>

namespace nw::fulltext {

// Size of every text buffer the caller hands over to be filled (document lines, file names).
constexpr std::size_t kBufferSize = 256;
// Longest document line, line codes included; the buffer also needs its NUL.
constexpr std::size_t kMaxLineLength = kBufferSize - 1;

// Line codes inside a document line.
constexpr char kHitStart = 6;
constexpr char kRunEnd = 2;

// Written by a call only when it fails: the message, a NUL, then NULs.
struct ErrorRecord {
  char text[240];
};

// Handed to Init_Instance; this engine needs none of it and accepts any content.
struct ISYSInitRecord {
  char Name[16];
  std::int16_t Option1;
  std::int16_t Option2;
  char Text1[40];
  char Text2[40];
};

// Filled by every find: FoundCount is the number of documents found, 0 after a failure.
struct ISYSFoundList {
  std::int32_t Reserved1;
  std::int32_t Reserved2;
  std::int32_t FoundCount;
  std::int32_t Reserved3;
  std::int32_t Reserved4;
  std::int32_t Reserved5;
};

// One found document. DocPath and DocTitle are blank-padded, never NUL-padded, because
// callers trim blanks only.
struct ISYSDocumentRecord {
  std::int32_t DocNumber;
  char DocPath[255];
  char DocTitle[150];
  char Padding[3];
  std::int32_t Extra1;
  std::int32_t Extra2;
  std::int32_t Extra3;
  std::int32_t Extra4;
};

static_assert(sizeof(ErrorRecord) == 240);
static_assert(sizeof(ISYSInitRecord) == 100 && alignof(ISYSInitRecord) == 2);
static_assert(offsetof(ISYSInitRecord, Option1) == 16 && offsetof(ISYSInitRecord, Option2) == 18);
static_assert(offsetof(ISYSInitRecord, Text1) == 20 && offsetof(ISYSInitRecord, Text2) == 60);
static_assert(sizeof(ISYSFoundList) == 24 && offsetof(ISYSFoundList, FoundCount) == 8);
static_assert(sizeof(ISYSDocumentRecord) == 428 && alignof(ISYSDocumentRecord) == 4);
static_assert(offsetof(ISYSDocumentRecord, DocPath) == 4);
static_assert(offsetof(ISYSDocumentRecord, DocTitle) == 259);
static_assert(offsetof(ISYSDocumentRecord, Padding) == 409);
static_assert(offsetof(ISYSDocumentRecord, Extra1) == 412);
static_assert(offsetof(ISYSDocumentRecord, Extra4) == 424);

}  // namespace nw::fulltext
