/*
 * Translates a slot number into the code that the layer writes into a control block's Name. The
 * list is positional and has to stay in step with the FileSlot enumerators.
 */
#include "record_files/file_table.h"

namespace nw::recordfiles {
namespace {

constexpr std::string_view kCodes[kModuleSlots] = {
    "",     "FACT", "AO",   "AUD",  "BUP",  "CAL",  "CODE", "CONF", "DEPT", "DOMV", "DOCS",
    "DSEQ", "DWFL", "FILE", "KWTH", "LOCN", "MOVE", "ORG",  "PL",   "PHRA", "SACT", "SEQ",
    "SNDR", "THES", "UID",  "WORD", "DB",   "PL",   "PL",   "REMO", "MATR", "CENS", "DMS",
    "EDAT", "BOX",  "BOXT", "RPST", "SPCE", "CONT", "BXMV", "BUPO", "BXCT", "SERS", "UCFG",
    "CIT",  "CIDI", "AOLD", "DOMO", "FACO", "MOVO", "ORGO", "MOV1", "FAC1", "KREL", "VIT",
    "STOP", "FILT", "ATTS", "VERS", "COMP", "AUD1", "IDXM", "RSDV", "SLCT", "RELD", "LEKT",
    "IDXQ", "AIMC", "REPS", "REPO", "COP1", "UDB",  "ASEC", "SEC",  "",     "",     "",
};

// A code added or dropped before one of these positions shifts it and stops the build.
static_assert(kCodes[kSEC] == "SEC" && kCodes[kSTOP] == "STOP" && kCodes[kPL1] == "PL");

}  // namespace

std::string_view FileCode(int slot) {
  // Slots outside the table and slots without a code both give "".
  return slot >= 0 && slot < kModuleSlots ? kCodes[slot] : std::string_view();
}

}  // namespace nw::recordfiles
