/*
 * Composes the plain-text notice of an activated action, reads the mail relay from the setup file
 * and sends the message. The functions share no state: the caller carries the relay and the body
 * from the first two into the send. Sending checks both address lists before a message object
 * exists, then turns what went wrong into an outcome with a reason.
 */
#include "attachments/action_notice.h"

#include "automation/dates.h"
#include "component/host_services.h"
#include "platform/host/settings.h"

namespace nw {

namespace {

constexpr size_t kSettingBuffer = 256;
constexpr int kLastPort = 65535;
constexpr size_t kPortDigits = 5;
constexpr char kLineEnd[] = "\r\n";

// The length test comes before std::stoi, so at most 99999 is converted and the conversion cannot
// overflow. "70000" passes the digit test but exceeds the last port and gives 0; "", "-1" and "
// 25" fail the first test and give 0 as well.
int PortNumber(const std::string& text) {
  if (text.empty() || text.size() > kPortDigits || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  int port = std::stoi(text);
  return port <= kLastPort ? port : 0;
}

}  // namespace

std::string ActionNoticeBody(std::string_view registration, std::string_view action_text, Date due) {
  std::string body = "The following document profile's actions have been activated;";
  body += kLineEnd;
  body += kLineEnd;
  body += "Document number is: " + std::string(registration) + kLineEnd;
  body += "Action required is: " + std::string(action_text) + kLineEnd;
  body += "Date required is: " + FormatWindowsPattern(due, ShortDateFormat()) + kLineEnd + kLineEnd;
  return body;
}

transfer::MailRelay ConfiguredMailRelay() {
  const std::string ini = GetSetupIniPath();
  transfer::MailRelay relay;
  relay.server = host::GetPrivateProfileString(transfer::kMailSettingsSection, transfer::kSmtpServerKey,
                                               transfer::kDefaultSmtpServer, kSettingBuffer, ini);
  relay.port = PortNumber(host::GetPrivateProfileString(transfer::kMailSettingsSection, transfer::kSmtpPortKey,
                                                        std::to_string(transfer::kDefaultSmtpPort), kSettingBuffer,
                                                        ini));
  return relay;
}

NoticeOutcome SendActionNotice(const transfer::MailRelay& relay, std::string_view from, std::string_view to,
                               std::string_view body) {
  // An officer's address may list several; the notice can come from one of them only.
  const std::string sender = transfer::FirstListedAddress(from);
  try {
    // With no first address found, the check is given the whole list text instead of an empty
    // string.
    transfer::CheckedAddress(sender.empty() ? from : sender, "sender");
    transfer::CheckedRecipients(to);
  } catch (const transfer::MailError& e) {
    return {NoticeOutcome::kBadAddress, e.what()};
  }
  // A standard exception from here on is reported as not sent, kept apart from a refused address.
  // In the checks above just a MailError is turned into an outcome; another exception there passes
  // to the caller.
  try {
    transfer::NewMail mail(relay);
    mail.To(to);
    mail.From(sender);
    mail.Subject(kActionNoticeSubject);
    mail.Body(body);
    mail.BodyFormat(transfer::kBodyFormatText);
    mail.Send();
  } catch (const std::exception& e) {
    return {NoticeOutcome::kNotSent, e.what()};
  }
  return {};
}

}  // namespace nw
