#pragma once
// One transaction on a caller's connection around the rows of an add or a check-in: begun
// with the write lock taken (concurrent writers of the registry wait for it, so they read
// distinct next numbers and bookmarks), committed by Commit, rolled back on every other way
// out, so no row is left without its partners.
#include "calvexinary/connection.h"

namespace nw {

class WriteTransaction {
 public:
  explicit WriteTransaction(const ConnectionPtr& conn) : conn_(conn) { conn_->BeginTrans(); }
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
    open_ = false;  // a failed commit keeps nothing: there is nothing left to roll back
    conn_->CommitTrans();
  }

 private:
  ConnectionPtr conn_;
  bool open_ = true;
};

}  // namespace nw
