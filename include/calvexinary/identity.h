#pragma once
// Class identity of the type library QuorvixNWBO 3.0 and of the classes the library serves.
#include <cstdint>
#include <string>
#include <string_view>

namespace nw {

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
  bool operator==(const Guid&) const = default;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string GuidToString(const Guid& g);
// Accepts the braced or bare form, any case; false when malformed.
bool ParseGuid(std::string_view text, Guid& out);

extern const Guid kLibidQuorvixNWBO;  // type library QuorvixNWBO, version 3.0
extern const Guid kClsidBusLogic;
extern const Guid kIidBusLogic;       // _BusLogic, dual
extern const Guid kClsidClsZELOLE;
extern const Guid kIidClsZELOLE;      // _clsZELOLE, dual
extern const Guid kIidIUnknown;
extern const Guid kIidIClassFactory;

inline constexpr std::string_view kProgIdBusLogic = "QuorvixNWBO.BusLogic";
inline constexpr std::string_view kProgIdClsZELOLE = "QuorvixNWBO.clsZELOLE";
inline constexpr int kTypeLibMajor = 3;
inline constexpr int kTypeLibMinor = 0;

}  // namespace nw
