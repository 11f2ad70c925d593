/*
 * Keeps a per-thread stack of logs linked through outer_, so logs must be destroyed innermost
 * first, on the thread that created them.
 */
#include "platform/ado/statement_log.h"

#include <utility>

namespace nw::ado {

namespace {
thread_local StatementLog* t_log = nullptr;
}  // namespace

StatementLog::StatementLog() : outer_(t_log) { t_log = this; }

StatementLog::~StatementLog() { t_log = outer_; }

std::vector<std::string> StatementLog::Take() { return std::exchange(statements_, {}); }

void LogStatement(std::string_view statement) {
  if (t_log) t_log->statements_.emplace_back(statement);
}

}  // namespace nw::ado
