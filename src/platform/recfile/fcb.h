#pragma once
// The file control block: 1752 bytes, little-endian, no padding. The caller owns it and hands
// it whole to every file call; the store keeps only an open-file id and a tag in the reserved
// fields and never trusts them without checking its own table.
#include <cstddef>
#include <cstdint>

namespace nw::recfile {

constexpr int kNameSize = 4;
constexpr int kBufferSize = 1536;
constexpr int kReserved3Size = 200;

#pragma pack(push, 1)
struct FCB {
  char Name[kNameSize];  // file code, left-justified, space-padded
  char Buffer[kBufferSize];
  int32_t Reserved1;  // store: open-file id
  int16_t Reserved2;
  char Reserved3[kReserved3Size];  // store: tag that vouches for Reserved1
  int16_t Handle;   // connection used at open time
  int16_t RecLen;   // written by the store at open
  int16_t SubFile;  // tells apart files that share a code
};
#pragma pack(pop)

static_assert(sizeof(FCB) == 1752);
static_assert(offsetof(FCB, Buffer) == 4);
static_assert(offsetof(FCB, Reserved1) == 1540);
static_assert(offsetof(FCB, Reserved2) == 1544);
static_assert(offsetof(FCB, Reserved3) == 1546);
static_assert(offsetof(FCB, Handle) == 1746);
static_assert(offsetof(FCB, RecLen) == 1748);
static_assert(offsetof(FCB, SubFile) == 1750);

}  // namespace nw::recfile
