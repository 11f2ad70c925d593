// The public literal helpers of BusLogic: each runs the engine switch afresh and answers the
// form of the dialect it selects.
#include "automation/base64.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/engine_switch.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"

namespace nw {

namespace {

sql::Dialect SwitchEngine(BusLogic& self) {
  SetUpSqlEngine(self);
  return DialectOf(self.getDatabaseType());
}

// The padding of the public helpers, written back into the caller's text.
void PadInPlace(std::string& instring, const std::optional<int16_t>& iLength) {
  if (iLength && *iLength != 0) instring = Fitted(instring, *iLength, Fit::kPadded);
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

// A text that is no date (13) or a day past the last (6) reaches the caller under the
// component's name.
std::string BusLogic::ADODate(std::string& inDate) {
  return WithComponentSource([&] {
    sql::Dialect dialect = SwitchEngine(*this);
    return DateLiteral(dialect, CDate(Variant(inDate)));
  });
}

std::string BusLogic::ADODate2(Date& inDate) {
  return WithComponentSource([&] { return DateLiteral(SwitchEngine(*this), inDate); });
}

std::string BusLogic::BinaryToString(Variant& Binary) { return nw::BinaryToString(Binary); }

std::string BusLogic::HexToStr(std::string& instring) { return nw::HexToStr(instring); }

std::string BusLogic::Base64decode(Variant asContents) { return Base64Decode(CStr(asContents)); }

std::string BusLogic::Base64encode(Variant asContents) {
  TraceMsg("Base64Encode->Enter");
  std::string code = Base64Encode(CStr(asContents));
  TraceMsg("Base64Encode->Exit");
  return code;
}

}  // namespace nw
