#pragma once
// The fixed assignment of record files to the slots of a file table. Slots 1 to 62 are the
// same in both copies of the layer; 63 to 73 exist only in the module copy, where 74 to 76
// have no code; the class copy's slot 63 has no code and receives vb_io_cloneFile.
#include <cstdint>
#include <string_view>

namespace nw::recordfiles {

inline constexpr int kModuleSlots = 77;  // slots 0 to 76
inline constexpr int kClassSlots = 64;   // slots 0 to 63
inline constexpr int16_t kCloneSlot = 63;

// Three slots share the code PL: kPL (sub-file 0), kPL1 (sub-file 1) and kPL2 (sub-file 2).
enum FileSlot : int16_t {
  kFACT = 1, kAO, kAUD, kBUP, kCAL, kCODE, kCONF, kDEPT, kDOMV, kDOCS,
  kDSEQ, kDWFL, kFILE, kKWTH, kLOCN, kMOVE, kORG, kPL, kPHRA, kSACT,
  kSEQ, kSNDR, kTHES, kUID, kWORD, kDB, kPL2, kPL1, kREMO, kMATR,
  kCENS, kDMS, kEDAT, kBOX, kBOXT, kRPST, kSPCE, kCONT, kBXMV, kBUPO,
  kBXCT, kSERS, kUCFG, kCIT, kCIDI, kAOLD, kDOMO, kFACO, kMOVO, kORGO,
  kMOV1, kFAC1, kKREL, kVIT, kSTOP, kFILT, kATTS, kVERS, kCOMP, kAUD1,
  kIDXM, kRSDV, kSLCT, kRELD, kLEKT, kIDXQ, kAIMC, kREPS, kREPO, kCOP1,
  kUDB, kASEC, kSEC,
};

// The code of a slot in the module copy's table, "" for slot 0 and slots 74 to 76; the class
// copy uses slots 1 to 62 of the same list.
std::string_view FileCode(int slot);

}  // namespace nw::recordfiles
