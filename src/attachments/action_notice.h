#pragma once
// The e-mail notice of an activated action: its text, the relay it goes through (setupNW.ini,
// section MailSettings) and its sending. A notice never fails the activation: what became of
// it comes back for the caller to log.
#include <string>
#include <string_view>

#include "calvexinary/variant.h"
#include "platform/transfer/new_mail.h"

namespace nw {

inline constexpr char kActionNoticeSubject[] = "Quorvix 5.0 Report - Action Activation";

// The body, lines joined by CR LF and ending in two line ends; the due date in the host's
// short date form.
std::string ActionNoticeBody(std::string_view registration, std::string_view action_text, Date due);

// SmtpServer and SmtpPort of setupNW.ini, read afresh; localhost and 25 where a key is missing.
// A port that is not a whole number from 1 to 65535 comes back as 0, which no send accepts.
transfer::MailRelay ConfiguredMailRelay();

struct NoticeOutcome {
  enum Kind { kSent, kBadAddress, kNotSent } kind = kSent;
  std::string reason;  // why it was not sent
};

// Checks both addresses as the mail sender does, then sends one plain-text message from the
// first address of the `from` list to every address of the `to` list.
NoticeOutcome SendActionNotice(const transfer::MailRelay& relay, std::string_view from, std::string_view to,
                               std::string_view body);

}  // namespace nw
