#pragma once
// Test hook of the providers: while a StatementLog lives on a thread, every statement that
// thread sends (Connection.Execute, Recordset.Open, RDO OpenResultset) is appended to it
// exactly as the caller wrote it, before translation, whether it then runs or fails. With
// no log alive, sending a statement costs one thread-local test. Logs nest: an inner one
// takes the statements until it ends.
#include <string>
#include <string_view>
#include <vector>

namespace nw::ado {

class StatementLog {
 public:
  StatementLog();
  ~StatementLog();
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;

  // The statements recorded since the last Take, which forgets them.
  std::vector<std::string> Take();

 private:
  friend void LogStatement(std::string_view statement);

  StatementLog* outer_;
  std::vector<std::string> statements_;
};

// Called by the providers for each statement they are sent.
void LogStatement(std::string_view statement);

}  // namespace nw::ado
