// The check-in FTP settings a client uploads a checked-in file with: section
// CheckInFtpSettings of setupNW.ini. The component's own transfers never read them; they use
// the database's FTP store.
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "platform/host/settings.h"

namespace nw {

namespace {

constexpr size_t kBufferSize = 128;

// The value as stored, cut to the buffer, or the default text when the file, section or key is
// missing. Nothing here is traced: one of the values is a password.
std::string CheckInSetting(std::string_view label, std::string_view key, Variant* strError) {
  return WithFailureHandler(label, strError, [&] {
    return host::GetPrivateProfileString("CheckInFtpSettings", key, "error - setupNW.ini", kBufferSize,
                                         GetSetupIniPath());
  });
}

}  // namespace

std::string BusLogic::GetServerName(Variant* strError) {
  return CheckInSetting(" GetServerName:", "ServerName", strError);
}

std::string BusLogic::GetCheckInFtpPort(Variant* strError) {
  return CheckInSetting(" GetCheckInFtpPort:", "PortNumber", strError);
}

std::string BusLogic::GetCheckInFtpUserName(Variant* strError) {
  return CheckInSetting(" GetCheckInFtpUserName:", "ftpUserName", strError);
}

std::string BusLogic::GetCheckInFtpPassword(Variant* strError) {
  return CheckInSetting(" GetCheckInFtpPassword:", "ftpPassword", strError);
}

}  // namespace nw
