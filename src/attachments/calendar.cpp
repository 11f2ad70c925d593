// The working-day calendar: CAL holds one record per two-digit year with twelve month
// strings of 40 characters; character d of month m is the status of day d, code 0 a working
// day and any other code (a blank included) a day on which nothing falls due. Inside an
// activation CAL is read at the database the activation signed on to; called on its own, at
// the database of the thread's last activation (the standard location before any).
#include "attachments/module_sign_on.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/on_exit.h"
#include "record_files/layer.h"

namespace nw {

namespace {

constexpr int kMonthLength = 40;

// The day as six characters yymmdd.
std::string DayDigits(const Variant& day) {
  switch (day.type()) {
    case VarType::kInteger:
    case VarType::kLong:
      // A yymmdd number after 2003 does not fit an Integer, so a Long is read the same way.
      return Format(day, "000000");
    case VarType::kDate:
      return Format(day, "yymmdd");
    case VarType::kString:
      return day.str().size() == 6 ? day.str() : Format(day, "yymmdd");
    default:
      RaiseError(kErrTypeMismatch);
  }
}

// The day's status in CAL where the module copy stands.
int16_t DayStatus(recordfiles::Layer& io, const Variant& vDate) {
  using recordfiles::Field;
  io.vb_io_open(recordfiles::kCAL, "");
  if (io.vb_io_erc() != 0) return -1;
  // A day that is not one (month 13, "abc") fails the call, and CAL is not left open by it.
  OnExit close_calendar([&io] { io.vb_io_close(recordfiles::kCAL); });

  const std::string d = DayDigits(vDate);
  const int16_t day = CInt(Variant(Mid(d, 5, 2)));
  const int16_t month = CInt(Variant(Mid(d, 3, 2)));
  io.vb_io_setfield(Field::CAL_0_2, Variant(Mid(d, 1, 2)));
  io.vb_io_read(recordfiles::kCAL, 0, 0);

  int16_t status = 0;  // a year without a record is all working days
  if (io.vb_io_erc() == 0) {
    SafeArray months;
    io.vb_io_getarray(Field::CAL_2_40x12, months);
    // The codec drops trailing blanks; a blank day is still a day of the month.
    const std::string days = PadRight(CStr(months.at({month - 1})), kMonthLength);
    const std::string code = Mid(days, day, 1);
    if (code.empty()) RaiseError(kErrInvalidProcCall);
    status = static_cast<unsigned char>(code[0]);
  }
  return status;
}

}  // namespace

int16_t BusLogic::CalDayStatus(Variant& vDate) {
  return WithComponentSource([&] {
    recordfiles::Layer& io = recordfiles::ModuleCopy();
    if (io.block(recordfiles::kCAL).Handle != 0) return DayStatus(io, vDate);  // inside an activation
    // On its own: a sign-on of its own, at the location of the thread's last activation.
    ObjectPtr own;
    ModuleSignOn sign_on(own);
    return DayStatus(sign_on.layer(), vDate);
  });
}

}  // namespace nw
