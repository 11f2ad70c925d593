#pragma once
// The failure of a provider: a statement that cannot be read or translated, a value the
// server would refuse to convert, or an error of the engine underneath. Messages never
// carry a connection string.
#include <stdexcept>
#include <string>

namespace nw::sql {

enum class ErrorCode {
  kSyntax,       // the statement does not parse in its dialect
  kUnsupported,  // it parses, but holds a construct the translator does not carry over
  kConversion,   // a literal the server could not convert (bad hex, bad date, bad number)
  kEngine,       // the engine rejected or failed the translated statement
  kDataSource,   // the data source cannot be found or opened
  kTimeout,      // another connection held the database for longer than the command may wait
  kNoDescriptors,  // the process or the system has no file descriptor left to open the database
  kCanceled,     // a read stopped because the process is ending (read_stop.h)
};

class Error : public std::runtime_error {
 public:
  Error(ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

}  // namespace nw::sql
