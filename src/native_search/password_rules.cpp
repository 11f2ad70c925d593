// The password rules of CONF "C00" at the standard location applied to the users of UID:
// changing a password, the least length, and the password's life. UID keeps each password as
// the product's other clients read it: 10 characters of plain text, compared ignoring case.
// No password reaches a message, the trace or the event log.
#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/zelole.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/on_exit.h"
#include "native_search/text_rules.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "record_files/layer.h"

namespace nw {

namespace {

using recordfiles::Field;
using recordfiles::kCONF;
using recordfiles::kUID;

constexpr int16_t kReadLocked = 2;      // lock mode of the change: does not wait
// Equal to kPasswordWidth: a larger minimum could never be met, because longer passwords are
// refused.
constexpr int16_t kLargestMinLength = 10;
constexpr int kPasswordWidth = 10;      // UID 60/10
// Not below kWarningDays, so the reminder period cannot begin before the day of the change.
constexpr int16_t kShortestLife = 15;
constexpr int16_t kLongestLife = 999;
constexpr int kWarningDays = 15;
// CheckPasswordLife parses the stored date as day, month, year, so this pattern and that parser
// must change together.
constexpr const char* kChangeDatePattern = "dd/mm/yyyy";

// Str(n): a blank before a number that is not negative.
std::string StrOf(int16_t n) { return (n < 0 ? "" : " ") + std::to_string(n); }

std::string Status(int16_t status) { return std::to_string(status); }

}  // namespace

// Checks run in a fixed order: the old password, the confirmation, the least length, the greatest
// length, then old against new. Each refusal returns before the rewrite, so the record stays as it
// was. True comes back only when the rewrite reports status 0, and strMessage is not touched in
// that case.
bool clsZELOLE::NWChangePassword(Variant& strUserID, Variant& strPassword, Variant& strNewPassword,
                                 Variant& strConfirmPassword, Variant& strMessage) {
  // Each flag is set only after its open or locking read succeeded and dropped once undone by
  // hand, so the exit handler releases exactly what is still held.
  bool uid_open = false, conf_open = false, locked = false;
  // Whatever happens, what this method locked and opened is released and the slots go back
  // to the selected database.
  OnExit back([this] { BackToDatabase(); });
  // Declared after the handler above and therefore run before it: the record is unlocked and the
  // files closed while the slots still point at the standard location.
  OnExit release([&] {
    if (locked) layer_->vb_io_unlock(kUID);
    if (uid_open) layer_->vb_io_close(kUID);
    if (conf_open) layer_->vb_io_close(kCONF);
  });
  auto clear_new = [&] {
    strNewPassword = Variant("");
    strConfirmPassword = Variant("");
  };
  try {
    // A signed-on object changes the password on its own main connection.
    if (MainHandle_ <= 0) {
      recfile::io_setAppPath(GetAppPath());
      layer_->vb_io_connect(0, MainHandle_);
      if (layer_->vb_io_erc() != 0) {
        strMessage = Variant("Error in CheckSignOn. Cannot make main connection. Error " + Status(layer_->vb_io_erc()) +
                             ": " + LibraryError());
        return false;
      }
      layer_->vb_io_setup(MainHandle_);
      if (layer_->vb_io_erc() != 0) {
        strMessage = Variant("Error in CheckSignOn: Cannot setup main connection handle. Error " +
                             Status(layer_->vb_io_erc()) + ": " + LibraryError());
        return false;
      }
    }
    // Must come before the opens, because UID and CONF are read from the standard location here.
    ToStandardLocation();

    layer_->vb_io_open(kUID, "");
    if (layer_->vb_io_erc() != 0) {
      strMessage = Variant("ERROR: UID file could not be opened. (vb_io_erc " + Status(layer_->vb_io_erc()) + ")");
      return false;
    }
    uid_open = true;
    layer_->vb_io_open(kCONF, "");
    // A failed open is not reported at this point; the flag only keeps the exit handler from
    // closing a file that was not opened.
    conf_open = layer_->vb_io_erc() == 0;

    layer_->vb_io_setfield(Field::UID_0_30, strUserID);
    // The lock is held from this read to the rewrite, so the password compared below belongs to
    // the same record state that is replaced.
    layer_->vb_io_read(kUID, 0, kReadLocked);
    if (layer_->vb_io_erc() == recfile::kLocked) {
      strMessage = Variant("Record is being locked.");
      return false;
    }
    if (layer_->vb_io_erc() != 0) {
      strMessage = Variant("ERROR: UID file could not be accessed. (vb_io_erc " + Status(layer_->vb_io_erc()) + ")");
      return false;
    }
    locked = true;

    Variant stored_id, stored_password;
    layer_->vb_io_getfield(Field::UID_0_30, stored_id);
    layer_->vb_io_getfield(Field::UID_60_10, stored_password);
    // The caller's id is replaced by the stored spelling without its padding, even when the
    // password check that follows fails.
    strUserID = Variant(RTrim(CStr(stored_id)));
    if (UCase(RTrim(CStr(stored_password))) != UCase(CStr(strPassword))) {
      strPassword = Variant("");
      strMessage = Variant("Invalid Password. Please Re-type your Password.");
      return false;
    }
    const std::string new_password = CStr(strNewPassword);
    // Unlike the check of the old password, this comparison respects case: "Abc" and "abc" count
    // as different.
    if (new_password != CStr(strConfirmPassword)) {
      strMessage = Variant("New Password and Confirm Password are not the same.\\nPlease Re-enter your Passwords.");
      clear_new();
      return false;
    }
    // Uses the CONF file opened above. Here -1 means the record could not be read, and 0 means
    // there is no minimum.
    const int16_t min = getMinPasswordLength();
    if (min == -1) {
      strMessage = Variant("Error reading minimum password length.");
      return false;
    }
    if (min != 0 && static_cast<int64_t>(new_password.size()) < min) {
      strMessage = Variant("Password must be at least " + std::to_string(min) + " characters. Please re-enter.");
      clear_new();
      return false;
    }
    // Cutting it to the field would store a password the user never typed.
    if (static_cast<int64_t>(new_password.size()) > kPasswordWidth) {
      strMessage = Variant("Password must be at most " + std::to_string(kPasswordWidth) +
                           " characters. Please re-enter.");
      clear_new();
      return false;
    }
    // Case is ignored because sign-on passwords are compared that way: "Secret" changed to
    // "SECRET" would be no change at all.
    if (native_search::StrEqualCI(CStr(strPassword), new_password)) {
      strMessage =
          Variant("The old password is identical to the new password.\\nPlease Type in a different password.");
      clear_new();
      return false;
    }

    layer_->vb_io_setfield(Field::UID_60_10, Variant(new_password));
    // Written in the same rewrite as the password, so the life counted by CheckPasswordLife
    // restarts with the new password.
    layer_->vb_io_setfield(Field::UID_165_10, Variant(Format(Variant(Today()), kChangeDatePattern)));
    layer_->vb_io_rewrite(kUID);
    // Kept before the unlock and closes below, since those calls may replace the layer's last
    // status.
    const int16_t rewrite_status = layer_->vb_io_erc();
    if (rewrite_status != 0) strMessage = Variant("'vb_io_rewrite' generated error code: " + StrOf(rewrite_status));

    layer_->vb_io_unlock(kUID);
    locked = false;
    layer_->vb_io_close(kUID);
    uid_open = false;
    if (conf_open) layer_->vb_io_close(kCONF);
    conf_open = false;
    // All three are blanked even when the rewrite failed; the result then depends on the saved
    // status alone.
    strPassword = Variant("");
    strNewPassword = Variant("");
    strConfirmPassword = Variant("");
    return rewrite_status == 0;
  } catch (...) {
    strMessage = Variant("Error in NWChangePassword: " + AsComError(std::current_exception()).description());
    return false;
  }
}

// Needs CONF open and the slots at the standard location; it arranges neither itself.
int16_t clsZELOLE::getMinPasswordLength() {
  layer_->vb_io_setfield(Field::CONF_0_3, Variant("C00"));
  layer_->vb_io_read(kCONF, 0, 0);
  if (layer_->vb_io_erc() != 0) return -1;
  Variant field;
  layer_->vb_io_getfield(Field::CONF_1201_2, field);
  int16_t v = CInt(field);
  // Values outside 0 to 10 count as no minimum: 8 stays 8, while 11 gives 0. A stored -1 also
  // becomes 0, so it cannot be mistaken for the read failure.
  return v >= 0 && v <= kLargestMinLength ? v : 0;
}

// False refuses the user, and true may still carry a reminder in vntMessage, so callers need both.
// A failed open returns false without setting a message. Nothing is caught here: a run-time error
// reaches the caller after the handlers have run.
bool clsZELOLE::CheckPasswordLife(std::string& strUserID, Variant& vntMessage) {
  bool uid_open = false, conf_open = false;
  OnExit back([this] { BackToDatabase(); });
  OnExit release([&] {
    if (uid_open) layer_->vb_io_close(kUID);
    if (conf_open) layer_->vb_io_close(kCONF);
  });
  ToStandardLocation();
  layer_->vb_io_open(kUID, "");
  if (layer_->vb_io_erc() != 0) return false;
  uid_open = true;
  layer_->vb_io_open(kCONF, "");
  if (layer_->vb_io_erc() != 0) return false;
  conf_open = true;

  layer_->vb_io_setfield(Field::CONF_0_3, Variant("C00"));
  layer_->vb_io_read(kCONF, 0, 0);
  if (layer_->vb_io_erc() != 0) {
    vntMessage = Variant("Error: Password Life could not be read.");
    return false;
  }
  Variant life;
  layer_->vb_io_getfield(Field::CONF_1115_4, life);
  const int16_t days = CInt(life);
  // Zero switches the password life off, so UID is not read at all.
  if (days == 0) return true;
  if (days < kShortestLife || days > kLongestLife) {
    vntMessage = Variant("Error: An Invalid number of days was set for the Password Life.");
    return false;
  }

  layer_->vb_io_setfield(Field::UID_0_30, Variant(strUserID));
  layer_->vb_io_read(kUID, 0, 0);
  if (layer_->vb_io_erc() != 0) {
    vntMessage = Variant("Can't read UID file");
    return false;
  }
  Variant changed_text;
  layer_->vb_io_getfield(Field::UID_165_10, changed_text);
  // Written as day/month/year, so read as day/month/year whatever the host's order.
  std::optional<Date> changed = native_search::ParseDayMonthYear(CStr(changed_text));
  if (!changed) return true;
  const double today = Today().serial;
  // The expiry day itself is still valid. With a change on 1 March and a life of 30 days, expiry
  // is 31 March and refusal starts on 1 April.
  const Date expiry{changed->serial + days};
  if (expiry.serial < today) {
    vntMessage = Variant("Your Password expired on:  " + DateToText(expiry) +
                         ". Please see your Quorvix System Administrator to obtain a new password.");
    return false;
  }
  // In the same example reminders start on 16 March, 1 March plus 30 - 15 days, and run through 31
  // March. The text says "prior to" 1 April, hence the added day.
  if (changed->serial + (days - kWarningDays) <= today) {
    vntMessage = Variant("Your password MUST be changed prior to " + DateToText(Date{expiry.serial + 1}) +
                         ". You will be reminded each time you sign on until you change your Password. If you do "
                         "not change your Password, you will lose Quorvix system access after " +
                         DateToText(expiry) + ".");
  }
  return true;
}

}  // namespace nw
