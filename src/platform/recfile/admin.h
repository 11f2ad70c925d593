#pragma once
// Administration of the record store for fixtures, the index builder and tools: creating files
// at an explicit location, opening them there without a connection, adding at a chosen bookmark,
// batching writes into one transaction, and a few test hooks.
#include <cstdint>
#include <string>

#include "platform/recfile/fcb.h"
#include "platform/recfile/location.h"

namespace nw::recfile {

// Creates the location's store if needed and the file of code/sub-file in it (idempotent).
int16_t CreateFile(const Location& location, const std::string& code, int16_t subfile);

// Opens the file named by fcb.Name/SubFile at the location, bound to no connection.
int16_t OpenAt(const Location& location, FCB& fcb);

// Opens fcb's file at the location where `anchor` is open.
int16_t OpenBeside(const FCB& anchor, FCB& fcb);

// True when the block carries a live open file; SameLocation when both do, at one location.
bool IsOpen(const FCB& fcb);
bool SameLocation(const FCB& a, const FCB& b);

// Adds Buffer[0..RecLen) with the given bookmark (> 0); 5 when the bookmark or a unique key
// exists. Later automatic bookmarks are always higher.
int16_t AddAt(FCB& fcb, int32_t bookmark);

// Between BeginBatch and EndBatch every write at the location of `fcb` is one transaction.
int16_t BeginBatch(const FCB& fcb);
int16_t EndBatch(const FCB& fcb, bool commit);

// Files open on a connection (tests check that callers close what they open).
int OpenFileCount(int16_t handle);

// The value io_db_type answers (1 unless set).
void SetDbType(int16_t type);

}  // namespace nw::recfile
