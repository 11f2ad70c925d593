#pragma once
// One transaction on a caller's connection around the rows of an add or a check-in: begun
// with the write lock taken (concurrent writers of the registry wait for it, so they read
// distinct next numbers and bookmarks), committed by Commit, rolled back on every other way
// out, so no row is left without its partners. Inside a transaction the caller opened on the
// connection the rows join it, and the caller commits or rolls back.
#include "calvexinary/connection.h"
#include "component/sql_frame.h"

namespace nw {

class WriteTransaction {
 public:
  // Error 91 when conn is Nothing.
  explicit WriteTransaction(const ConnectionPtr& conn)
      : conn_(conn), open_(!ConnectionObject(conn).in_transaction()) {
    if (open_) conn_->BeginTrans();
  }
  ~WriteTransaction() {
    if (open_) {
      try {
        conn_->RollbackTrans();
      } catch (...) {
      }
    }
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  void Commit() {
    if (!open_) return;
    open_ = false;  // a failed commit keeps nothing: there is nothing left to roll back
    conn_->CommitTrans();
  }

 private:
  ConnectionPtr conn_;
  bool open_;  // begun here, and not yet committed or rolled back
};

}  // namespace nw
