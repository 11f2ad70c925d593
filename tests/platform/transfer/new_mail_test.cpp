/*
 * Sends real mail through NewMail to local SMTP servers and checks what they received, or which
 * MailError came back when nothing should go out. The NewMailTest cases share one server for the
 * whole suite, and its message list keeps growing from test to test, so they compare counts with
 * an earlier reading or look at the last entry. The NewMailSilentRelay tests start their own
 * relays instead, because they need a misbehaving one and time how long Send takes.
 */
#include "platform/transfer/new_mail.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/transfer/curl_support.h"
#include "platform/transfer/servers.h"

namespace nw::transfer {
namespace {

using nw::test::SmtpServer;

class NewMailTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      // A failed start must not escape from here. Its text is kept so that SetUp can fail each
      // test with the reason, and exactly one of the two pointers ends up set when the exception
      // is a std::exception.
      server_ = new SmtpServer();
    } catch (const std::exception& e) {
      start_error_ = new std::string(e.what());
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    delete start_error_;
    // Cleared so that a repeated run of the suite in the same process starts from null and SetUp's
    // check does not pass on a stale pointer.
    server_ = nullptr;
    start_error_ = nullptr;
  }
  // A fatal failure in SetUp keeps the test body from running, which is why Relay() and the tests
  // can dereference server_ without a check. The message operand is evaluated only on failure,
  // when start_error_ is set.
  void SetUp() override { ASSERT_NE(server_, nullptr) << *start_error_; }

  MailRelay Relay() const { return MailRelay{nw::test::kLoopbackHost, server_->port()}; }

  static SmtpServer* server_;
  static std::string* start_error_;
};

SmtpServer* NewMailTest::server_ = nullptr;
std::string* NewMailTest::start_error_ = nullptr;

TEST_F(NewMailTest, DeliversTheActivationNotice) {
  // Windows-1252 text: e-acute (0xE9) and the euro sign (0x80).
  const std::string body =
      "The following document profile's actions have been activated;\r\n"
      "\r\n"
      "Document number is: CAF\xC9-0042\r\n"
      "Action required is: Check the \x80 amounts\r\n"
      "Date required is: 09/03/2007\r\n"
      "\r\n";
  size_t before = server_->messages().size();
  NewMail mail(Relay());
  // Covers the list form: ';' separates recipients, blanks around an address are dropped and the
  // empty entry after the last ';' is ignored.
  mail.To(" officer@example.com ; second@example.org;");
  mail.From("allocator@example.com   ");
  mail.Subject("Quorvix 5.0 Report - Action Activation");
  mail.Body(body);
  mail.BodyFormat(kBodyFormatText);
  mail.Send();

  // A local copy of the list, so the reference taken from it below stays valid.
  auto messages = server_->messages();
  ASSERT_EQ(messages.size(), before + 1);
  const nw::test::ReceivedMail& got = messages.back();
  EXPECT_EQ(got.sender, "allocator@example.com");
  EXPECT_EQ(got.recipients,
            (std::vector<std::string>{"officer@example.com", "second@example.org"}));
  EXPECT_EQ(got.header("From"), "allocator@example.com");
  EXPECT_EQ(got.header("To"), "officer@example.com, second@example.org");
  EXPECT_EQ(got.header("Subject"), "Quorvix 5.0 Report - Action Activation");
  EXPECT_EQ(got.header("Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(got.header("MIME-Version"), "1.0");
  EXPECT_FALSE(got.header("Date").empty());
  EXPECT_FALSE(got.header("Message-ID").empty());
  // The body is converted to UTF-8 on the way: byte C9 becomes C3 89 and byte 80 becomes E2 82 AC.
  // It already ends in CRLF, so nothing is appended.
  EXPECT_EQ(got.body(),
            "The following document profile's actions have been activated;\r\n"
            "\r\n"
            "Document number is: CAF\xC3\x89-0042\r\n"
            "Action required is: Check the \xE2\x82\xAC amounts\r\n"
            "Date required is: 09/03/2007\r\n"
            "\r\n");
}

TEST_F(NewMailTest, BodyArrivesWithCrlfLineEnds) {
  struct Case {
    std::string body;
    std::string received;
  };
  // A lone LF or lone CR becomes CRLF, while an existing CRLF stays one line end. A last line
  // without an end gains one: "one\ntwo" arrives with CRLF after "two". An empty body stays empty.
  const Case cases[] = {
      {"one\ntwo", "one\r\ntwo\r\n"},
      {"one\rtwo\r\n\n", "one\r\ntwo\r\n\r\n"},
      {".\n..dots\n.", ".\r\n..dots\r\n.\r\n"},  // lines of dots survive the SMTP framing
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.body));
    NewMail mail(Relay());
    mail.From("a@example.com");
    mail.To("b@example.com");
    mail.Subject("Line ends");
    mail.Body(c.body);
    mail.Send();
    EXPECT_EQ(server_->messages().back().body(), c.received);
  }
}

TEST_F(NewMailTest, NonAsciiSubjectIsEncoded) {
  NewMail mail(Relay());
  mail.From("a@example.com");
  mail.To("b@example.com");
  mail.Subject("R\xE9union = 5?");
  mail.Send();
  // The e-acute becomes two UTF-8 bytes, =C3=A9. In Q encoding a space is written as '_', and the
  // literal '=' and '?' must be escaped as =3D and =3F because they are part of the encoded-word
  // syntax.
  EXPECT_EQ(server_->messages().back().header("Subject"), "=?UTF-8?Q?R=C3=A9union_=3D_5=3F?=");
}

TEST_F(NewMailTest, BadAddressesRefuseTheMessage) {
  struct Case {
    std::string from;
    std::string to;
  };
  // The recipients break on angle brackets, commas, line breaks, a NUL, or having no address left
  // after splitting on ';'. The sender must be exactly one bare address, so an empty one, a list
  // and a bracketed one are refused too. The NUL case passes its length of 15, since a plain
  // literal would end at "b".
  const Case cases[] = {
      {"a@example.com", "b<c@example.com"},
      {"a@example.com", "b>c@example.com"},
      {"a@example.com", "b@example.com, c@example.com"},
      {"a@example.com", "b@example.com\r\nRCPT TO:<evil@example.com>"},
      {"a@example.com", "b@example.com\n"},
      {"a@example.com", std::string("b\0c@example.com", 15)},
      {"a@example.com", ""},
      {"a@example.com", " ; ; "},
      {"", "b@example.com"},
      {"a@example.com; c@example.com", "b@example.com"},
      {"<a@example.com>", "b@example.com"},
  };
  size_t before = server_->messages().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.from) + " -> " + ::testing::PrintToString(c.to));
    NewMail mail(Relay());
    mail.From(c.from);
    mail.To(c.to);
    mail.Subject("Refused");
    mail.Body("x");
    try {
      mail.Send();
      ADD_FAILURE() << "sent";
    } catch (const MailError& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(std::string(e.what()).rfind("Mail not sent: ", 0), 0u) << e.what();
      // The error text stays on one line even for the recipients that contain line breaks.
      EXPECT_EQ(std::string(e.what()).find_first_of("\r\n"), std::string::npos) << e.what();
    }
  }
  // An exception alone would not prove that nothing was delivered; the unchanged count does.
  EXPECT_EQ(server_->messages().size(), before);

  NewMail mail(Relay());
  mail.From("a@example.com");
  mail.To("b@example.com");
  // A line break in the subject would otherwise start a new header line, here a Bcc, so Send
  // refuses the message.
  mail.Subject("Two\r\nBcc: evil@example.com");
  EXPECT_THROW(mail.Send(), MailError);
  // An unsupported format is rejected by the setter itself, before any Send.
  EXPECT_THROW(mail.BodyFormat(0), MailError);
  EXPECT_EQ(server_->messages().size(), before);
}

TEST_F(NewMailTest, UnreachableRelayGivesAClearError) {
  int port = nw::test::UnusedLoopbackPort();
  // Three ways to fail: a port with no listener, a server name containing a slash, and port 0.
  // Only the first has to name the address and port in its error; the others need just the common
  // "Mail not sent" text.
  const MailRelay relays[] = {{nw::test::kLoopbackHost, port}, {"relay/x", 25}, {"localhost", 0}};
  for (const MailRelay& relay : relays) {
    SCOPED_TRACE(relay.server + ":" + std::to_string(relay.port));
    NewMail mail(relay);
    mail.From("a@example.com");
    mail.To("b@example.com");
    mail.Subject("Down");
    try {
      mail.Send();
      ADD_FAILURE() << "sent";
    } catch (const MailError& e) {
      EXPECT_NE(std::string(e.what()).find("Mail not sent"), std::string::npos) << e.what();
      if (relay.port == port) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(port)),
                  std::string::npos)
            << e.what();
      }
    }
  }
}

// A relay that goes silent costs one reply's wait, not a second one for the answer to the QUIT
// that closes the session (the reply wait shortened to 4 s: the QUIT is given up within about
// a second more; the margin both ways holds on a loaded machine).
TEST(NewMailSilentRelay, CostsOneReplysWait) {
  // This setting is not tied to one NewMail object, so it is set back with 0 at the end. The
  // checks in the loop are non-fatal, so a failed expectation still reaches that call.
  detail::SetStallSecondsForTests(4);
  for (const char* mode : {"silent:MAIL", "silent:DATA"}) {
    SCOPED_TRACE(mode);
    SmtpServer relay(mode);
    NewMail mail(MailRelay{nw::test::kLoopbackHost, relay.port()});
    mail.From("a@example.com");
    mail.To("b@example.com");
    mail.Subject("Silent");
    const auto start = std::chrono::steady_clock::now();
    try {
      mail.Send();
      ADD_FAILURE() << "sent";
    } catch (const MailError& e) {
      EXPECT_NE(std::string(e.what()).find("Timeout was reached"), std::string::npos) << e.what();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the 4 s wait really ran, rather than the send failing early for
    // another reason.
    EXPECT_GT(took.count(), 3.9);
    EXPECT_LT(took.count(), 6.5);  // 8 s and more when the QUIT is waited for
  }
  detail::SetStallSecondsForTests(0);
}

// A relay that accepted the message and answers QUIT late has the message sent: the wait cut
// short is only for that answer.
TEST(NewMailSilentRelay, ALateAnswerToQuitKeepsTheMessageSent) {
  SmtpServer relay("slowquit:2");
  NewMail mail(MailRelay{nw::test::kLoopbackHost, relay.port()});
  mail.From("a@example.com");
  mail.To("b@example.com");
  mail.Subject("Late quit");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(mail.Send());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // The limit sits just under the 2 in the relay's mode, so Send has to return before the late
  // QUIT answer arrives.
  EXPECT_LT(took.count(), 1.9);
  // This relay is new and used only here, so the count can be checked as exactly one.
  ASSERT_EQ(relay.messages().size(), 1u);
}

}  // namespace
}  // namespace nw::transfer
