// The public literal helpers of BusLogic: each runs the engine switch afresh and answers the
// form of the dialect it selects.
#include "automation/convert.h"
#include "data_access/buslogic.h"
#include "data_access/literals.h"

namespace nw {

namespace {

sql::Dialect SwitchEngine(BusLogic& self) {
  self.setupDBType();
  return DialectOf(self.getDatabaseType());
}

// The padding of the public helpers, written back into the caller's text.
void PadInPlace(std::string& instring, const std::optional<int16_t>& iLength) {
  if (iLength && *iLength != 0) instring = PadRight(instring, *iLength);
}

}  // namespace

std::string BusLogic::ADOBinary(std::string& instring, std::optional<int16_t> iLength) {
  PadInPlace(instring, iLength);
  std::string hex = HexKeepingPercent(instring);
  return BinaryLiteral(SwitchEngine(*this), hex);
}

std::string BusLogic::ADOString(std::string& instring, std::optional<int16_t> iLength) {
  PadInPlace(instring, iLength);
  return StringLiteral(SwitchEngine(*this), instring);
}

std::string BusLogic::StrToHex(std::string& instring, std::optional<int16_t> iLength) {
  PadInPlace(instring, iLength);
  std::string hex = HexKeepingPercent(instring);
  return HexTextLiteral(SwitchEngine(*this), hex);
}

std::string BusLogic::nullToString(Variant input1) { return nw::nullToString(input1); }

std::string BusLogic::ADODate(std::string& inDate) {
  sql::Dialect dialect = SwitchEngine(*this);
  return DateLiteral(dialect, CDate(Variant(inDate)));
}

std::string BusLogic::ADODate2(Date& inDate) { return DateLiteral(SwitchEngine(*this), inDate); }

std::string BusLogic::BinaryToString(Variant& Binary) { return nw::BinaryToString(Binary); }

std::string BusLogic::HexToStr(std::string& instring) { return nw::HexToStr(instring); }

}  // namespace nw
