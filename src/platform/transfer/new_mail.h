#pragma once
// A plain-text mail message in the role of the host's NewMail object: set From, To,
// Subject and Body, then Send() hands it to an SMTP relay. Texts are Windows-1252; the
// message goes out as UTF-8 with CRLF line ends. Send() throws MailError, and sends
// nothing, when an address is malformed or the relay does not accept the message.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nw::transfer {

// Where the relay is configured in setupNW.ini, and what applies when it is not.
inline constexpr char kMailSettingsSection[] = "MailSettings";
inline constexpr char kSmtpServerKey[] = "SmtpServer";
inline constexpr char kSmtpPortKey[] = "SmtpPort";
inline constexpr char kDefaultSmtpServer[] = "localhost";
constexpr int kDefaultSmtpPort = 25;

constexpr int kBodyFormatText = 1;  // the only body format sent

struct MailRelay {
  std::string server = kDefaultSmtpServer;
  int port = kDefaultSmtpPort;  // 1 to 65535
};

class MailError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The address with the blanks around it removed. MailError when it is empty or holds a
// character that would let it rewrite the envelope or the headers (CR, LF, NUL, "<", ">") or
// smuggle in another address (",", ";"). role names it in the message ("sender").
std::string CheckedAddress(std::string_view address, const char* role);
// The addresses of a ";" list, blank entries passed over, each checked as a recipient;
// MailError when one is bad or none is left.
std::vector<std::string> CheckedRecipients(std::string_view addresses);
// The first entry of a ";" list that is not blank, without its surrounding blanks; "" when
// there is none. A list can only name one sender.
std::string FirstListedAddress(std::string_view addresses);

class NewMail {
 public:
  explicit NewMail(MailRelay relay = MailRelay());
  NewMail(const NewMail&) = delete;
  NewMail& operator=(const NewMail&) = delete;

  void From(std::string_view address);
  // One address, or several separated by ";"; blanks around each are ignored.
  void To(std::string_view addresses);
  void Subject(std::string_view text);
  void Body(std::string_view text);
  // Only kBodyFormatText is accepted; anything else throws MailError.
  void BodyFormat(int format);

  void Send();

 private:
  MailRelay relay_;
  std::string from_;
  std::string to_;
  std::string subject_;
  std::string body_;
};

}  // namespace nw::transfer
