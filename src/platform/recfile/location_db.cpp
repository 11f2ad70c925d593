/*
 * Keeps records as blobs in an SQLite file, with the bytes of each key in a column of its own, and
 * turns SQLite's results into status codes. Open hands out a connection only after the store's
 * version is checked; CreateTable and CheckTable then compare a file's layout with the one in the
 * catalogue table. Lookups, scans and record writes first call Settle, which keeps or ends a held
 * read transaction, then take a cached statement from Shaped, bind, step and reset it. Record
 * writes and the end of a batch raise local_writes_, by which a scan knows that its read-ahead is
 * out of date.
 */
#include "platform/recfile/location_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/folder_mode.h"
#include "platform/recfile/status.h"

namespace nw::recfile::detail {
namespace {

// CheckVersion refuses a store with any other positive number, so raising this shuts out the
// stores already made unless a conversion is added there.
constexpr int kStoreVersion = 1;

// The statement shapes kept by number; kSeek takes the eight numbers from itself on.
enum Shape : uint8_t { kFindByKey = 1, kFindByBookmark, kInsert, kUpdate, kDelete, kSeek = 16 };

// mkdir -p of the folders above a store file, each made taking its parent's mode and group;
// existing folders are left as they are.
bool MakeFolders(const std::string& file_path) {
  // Starting at 1 skips the leading "/". For "/a/b/x.zdb" the loop makes "/a" and then "/a/b"; the
  // file name has no "/" after it and is not made.
  size_t pos = 1;
  while ((pos = file_path.find('/', pos)) != std::string::npos) {
    std::string dir = file_path.substr(0, pos);
    if (::mkdir(dir.c_str(), 0700) == 0) {
      const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // A new folder that cannot be opened just keeps its 0700 mode; that does not fail the call.
      if (fd >= 0) {
        host::TakeFolderMode(fd, host::FolderOf(dir));
        ::close(fd);
      }
    } else if (errno != EEXIST) {
      return false;
    }
    ++pos;
  }
  return true;
}

// The failures of a reader that needs room for the shared-memory file and finds none.
bool NoRoomToShare(int rc) {
  return rc == SQLITE_FULL || rc == SQLITE_IOERR_SHMSIZE || rc == SQLITE_IOERR_SHMOPEN || rc == SQLITE_IOERR_SHMMAP;
}

}  // namespace

LocationDb::LocationDb(sqlite3* db, std::string path, std::string label)
    : db_(db), path_(std::move(path)), label_(std::move(label)) {}

// Statements go first, because sqlite3_close refuses to close a connection that still has some.
// shaped_ points to the same statements as stmts_, so finalizing them through it as well would
// free them twice.
LocationDb::~LocationDb() {
  for (auto& [sql, stmt] : stmts_) sqlite3_finalize(stmt);
  if (batch_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
}

int16_t LocationDb::Open(const std::string& path, const std::string& label, bool create,
                         std::unique_ptr<LocationDb>* out, std::string* why) {
  if (create) {
    if (!MakeFolders(path)) {
      *why = "cannot create the folders of " + label;
      return kStorageError;
    }
    // The file is made here, owner-only and then with its folder's mode and group, so that
    // SQLite's WAL and shared-memory files take the same from it: a private registry's store
    // stays its owner's, a shared one's the group's.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // O_EXCL tells the maker from the rest: only a file made by this call takes the folder's mode.
    // One that exists keeps its own and is merely opened to see that it can be read and written.
    if (fd >= 0) {
      host::TakeFolderMode(fd, host::FolderOf(path));
    } else if (errno == EEXIST) {
      fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
      *why = "cannot create the store of " + label;
      return kStorageError;
    }
    ::close(fd);
  } else {
    struct stat st;
    // A missing store is kOpenFailed, apart from the kStorageError of one that is there but cannot
    // be used.
    if (::stat(path.c_str(), &st) != 0) {
      *why = "no record files at " + label;
      return kOpenFailed;
    }
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    *why = std::string("cannot open the store of ") + label + ": " + sqlite3_errstr(rc);
    // SQLite usually hands back a connection even when opening fails, and it must be closed all
    // the same.
    sqlite3_close(db);
    return kStorageError;
  }
  // From here loc owns db, so each early return closes it.
  std::unique_ptr<LocationDb> loc(new LocationDb(db, path, label));
  sqlite3_busy_timeout(db, 5000);
  sqlite3_extended_result_codes(db, 1);
  int16_t st = loc->Exec("PRAGMA journal_mode=WAL", why);
  if (st == kOk) st = loc->Exec("PRAGMA synchronous=FULL", why);
  if (st == kOk) st = loc->CheckVersion(why);
  // Only an existing store falls back to reading, since a new one could not be set up without
  // writing. The error is taken from the connection before loc.reset() closes it, and in its
  // extended form, as the shared-memory codes exist only there.
  if (st != kOk && !create && NoRoomToShare(sqlite3_extended_errcode(db))) {
    loc.reset();
    return OpenForReading(path, label, out, why);
  }
  if (st != kOk) return st;
  *out = std::move(loc);
  return kOk;
}

int16_t LocationDb::CheckVersion(std::string* why) {
  sqlite3_stmt* ver = Prepare("PRAGMA user_version", why);
  if (ver == nullptr) return kStorageError;
  // SQLite reports 0 for a database that was never given a version, which means a new store here;
  // -1 stands for a failed read. A store opened for reading only cannot be set up, so there 0 ends
  // as "another version".
  int version = sqlite3_step(ver) == SQLITE_ROW ? sqlite3_column_int(ver, 0) : -1;
  sqlite3_reset(ver);
  if (version == 0 && !reading_only_) {
    // Table and version go in together, so no store has the version without its catalogue. When
    // two processes open a new store at once, the second waits for the first and then repeats the
    // same steps without effect.
    std::string ddl = "BEGIN IMMEDIATE;"
                      "CREATE TABLE IF NOT EXISTS _catalog(tbl TEXT PRIMARY KEY, signature TEXT NOT NULL);"
                      "PRAGMA user_version=" + std::to_string(kStoreVersion) + ";COMMIT;";
    if (int16_t st = Exec(ddl.c_str(), why); st != kOk) {
      // sqlite3_exec stops at the first statement that fails, which may leave the transaction
      // open. If none is open, this fails harmlessly.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return st;
    }
  } else if (version < 0) {
    *why = "store failure at " + label_ + ": " + sqlite3_errmsg(db_);
    return kStorageError;
  } else if (version != kStoreVersion) {
    *why = "the store at " + label_ + " has another version";
    return kOpenFailed;
  }
  return kOk;
}

// SQLite reads a WAL store with its index in private memory when the connection is read-only
// and finds the shared-memory file there to open for reading: an empty one will do, and making
// it takes no room on the disk. Writers elsewhere are seen as usual; this one cannot write.
int16_t LocationDb::OpenForReading(const std::string& path, const std::string& label,
                                   std::unique_ptr<LocationDb>* out, std::string* why) {
  const std::string full = "the disk has no room for the shared-memory file of the store at " + label;
  const std::string shm = path + "-shm";
  int fd = ::open(shm.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = full;
    return kStorageError;
  }
  ::close(fd);
  std::string uri = "file:";
  // In a URI "%", "?" and "#" have meanings of their own, so they are written as hex: "a#b"
  // becomes "a%23b".
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[c & 0xf];
    } else {
      uri += c;
    }
  }
  uri += "?readonly_shm=1";
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    *why = full;
    return kStorageError;
  }
  std::unique_ptr<LocationDb> loc(new LocationDb(db, path, label));
  // Must be set before CheckVersion, which would otherwise try to create the catalogue through a
  // connection that cannot write.
  loc->reading_only_ = true;
  sqlite3_busy_timeout(db, 5000);
  sqlite3_extended_result_codes(db, 1);
  if (loc->CheckVersion(why) != kOk) {
    *why = full;
    return kStorageError;
  }
  *out = std::move(loc);
  return kOk;
}

std::string LocationDb::ReadingOnlyNote() const {
  return reading_only_ ? " (opened for reading only: the disk had no room for its shared-memory file)" : "";
}

int16_t LocationDb::Fail(int rc, const char* what, std::string* why) {
  *why = std::string(what) + " at " + label_ + ": " + sqlite3_errmsg(db_);
  *why += ReadingOnlyNote();
  // These are extended codes, which sqlite3_step returns only because Open turned them on. The
  // second one arises when Insert is given a bookmark that is already taken.
  if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return kDuplicate;
  return kStorageError;
}

int16_t LocationDb::Exec(const char* sql, std::string* why) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    *why = "store failure at " + label_ + ": " + (msg ? msg : sqlite3_errstr(rc)) + ReadingOnlyNote();
    sqlite3_free(msg);
    return kStorageError;
  }
  return kOk;
}

// Only counts; the transaction begins with the holder's next read, in Settle. Each call that
// answered true needs its own ReleaseReads, and after a false one there must be none, as it would
// take away the other thread's hold.
bool LocationDb::HoldReads() {
  const std::thread::id me = std::this_thread::get_id();
  if (reads_held_ > 0 && reads_holder_ != me) return false;
  reads_holder_ = me;
  ++reads_held_;
  return true;
}

void LocationDb::ReleaseReads() {
  if (reads_held_ == 0 || --reads_held_ > 0) return;
  reads_holder_ = {};
  // The count is 0 by now, so Settle sees no holder and ends the snapshot if one is open.
  Settle(false);
}

// Pass true for a read that may use the holder's snapshot, false for a write or a fresh read. An
// open snapshot survives only a true call by the holder. It has to end before a write: SQLite will
// not let a read transaction go on to write once another connection has written since its
// snapshot.
void LocationDb::Settle(bool snapshot_read) {
  const bool holder = reads_held_ > 0 && reads_holder_ == std::this_thread::get_id();
  if (in_snapshot_) {
    if (snapshot_read && holder) return;
    // The transaction only read: ending it loses nothing.
    in_snapshot_ = false;
    // A COMMIT can fail and leave the transaction open, which autocommit being off shows; the
    // rollback then frees the connection for the next BEGIN.
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK && !sqlite3_get_autocommit(db_)) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return;
  }
  // Inside a batch a transaction is already open, and SQLite does not nest BEGIN.
  if (snapshot_read && holder && !batch_ && sqlite3_get_autocommit(db_)) {
    // A plain BEGIN takes no snapshot yet; the first read after it does. If it fails, the flag
    // stays false and the read simply runs on its own.
    in_snapshot_ = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
}

// The statement stays owned by stmts_: callers reset it after use and never finalize it. A failed
// text is not kept, so the next call tries again.
sqlite3_stmt* LocationDb::Prepare(const std::string& sql, std::string* why) {
  auto it = stmts_.find(sql);
  if (it != stmts_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    Fail(rc, "cannot prepare a statement", why);
    return nullptr;
  }
  stmts_.emplace(sql, stmt);
  return stmt;
}

template <typename Sql>
sqlite3_stmt* LocationDb::Shaped(uint8_t what, const FileDef& def, int key, Sql&& sql, std::string* why) {
  // Packs the table number from bit 24 up, the key number in bits 8 to 23 and the shape in bits 0
  // to 7. Table 5, key 2 and kFindByKey give 5 * 16777216 + 2 * 256 + 1 = 83886593. The unsigned
  // casts keep a negative number from spreading its sign bits over the other fields.
  const uint64_t shape = (static_cast<uint64_t>(static_cast<uint32_t>(def.table_no)) << 24) |
                         (static_cast<uint64_t>(static_cast<uint16_t>(key)) << 8) | what;
  auto it = shaped_.find(shape);
  if (it != shaped_.end()) return it->second;
  sqlite3_stmt* stmt = Prepare(sql(), why);
  if (stmt != nullptr) shaped_.emplace(shape, stmt);
  return stmt;
}

// The order is that of def.keys. Insert and Update number their parameters by it and
// StepWithRecord binds by it, so the two must stay in step.
std::vector<std::string> LocationDb::KeyColumns(const FileDef& def) const {
  std::vector<std::string> cols;
  for (const KeyDef& k : def.keys) cols.push_back("k" + std::to_string(k.number));
  return cols;
}

int16_t LocationDb::CreateTable(const FileDef& def, std::string* why) {
  Settle(false);
  const std::string t = def.table();
  // AUTOINCREMENT is what keeps the number of a deleted record from being given out again; without
  // it SQLite may reuse the highest one.
  std::string ddl = "CREATE TABLE IF NOT EXISTS " + t +
                    "(bm INTEGER PRIMARY KEY AUTOINCREMENT, rec BLOB NOT NULL";
  for (const std::string& c : KeyColumns(def)) ddl += ", " + c + " BLOB NOT NULL";
  ddl += ");";
  for (const KeyDef& k : def.keys) {
    std::string c = "k" + std::to_string(k.number);
    if (k.unique) {
      ddl += "CREATE UNIQUE INDEX IF NOT EXISTS " + t + "_" + c + " ON " + t + "(" + c + ");";
    } else {
      // With bm in the index, rows of equal key come out in bookmark order without a sort.
      ddl += "CREATE INDEX IF NOT EXISTS " + t + "_" + c + " ON " + t + "(" + c + ", bm);";
    }
  }
  // Within a batch the table becomes part of the caller's transaction, and EndBatch decides
  // whether it stays.
  bool own_txn = !batch_;
  if (own_txn && Exec("BEGIN IMMEDIATE", why) != kOk) return kStorageError;
  int16_t st = Exec(ddl.c_str(), why);
  if (st == kOk) {
    // OR IGNORE keeps the signature already recorded. If the table exists with another layout, the
    // CheckTable at the end finds the difference and answers kOpenFailed.
    sqlite3_stmt* ins = Prepare("INSERT OR IGNORE INTO _catalog(tbl, signature) VALUES(?1, ?2)", why);
    if (ins == nullptr) {
      st = kStorageError;
    } else {
      sqlite3_bind_text(ins, 1, t.c_str(), -1, SQLITE_TRANSIENT);
      std::string sig = def.signature();
      sqlite3_bind_text(ins, 2, sig.c_str(), -1, SQLITE_TRANSIENT);
      int rc = sqlite3_step(ins);
      sqlite3_reset(ins);
      if (rc != SQLITE_DONE) st = Fail(rc, "cannot record the file", why);
    }
  }
  if (own_txn) {
    if (st == kOk) {
      st = Exec("COMMIT", why);
    }
    if (st != kOk) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (st != kOk) return st;
  // Without this, CheckTable could answer from memory and not compare the signature.
  checked_tables_.erase(def.table_no);
  return CheckTable(def, why);
}

int16_t LocationDb::CheckTable(const FileDef& def, std::string* why) {
  // Only a match is remembered. A file that was not found is looked up again next time, so one
  // created since then is seen.
  if (checked_tables_.count(def.table_no)) return kOk;
  Settle(true);
  sqlite3_stmt* q = Prepare("SELECT signature FROM _catalog WHERE tbl = ?1", why);
  if (q == nullptr) return kStorageError;
  std::string t = def.table();
  sqlite3_bind_text(q, 1, t.c_str(), -1, SQLITE_TRANSIENT);
  int rc = sqlite3_step(q);
  std::string sig;
  // Copied before the reset, which makes SQLite's pointer invalid.
  if (rc == SQLITE_ROW) sig = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
  sqlite3_reset(q);
  if (rc == SQLITE_ROW) {
    if (sig != def.signature()) {
      *why = "file " + def.code + " at " + label_ + " has another layout";
      return kOpenFailed;
    }
    checked_tables_.insert(def.table_no);
    return kOk;
  }
  if (rc == SQLITE_DONE) {
    *why = "file " + def.code + " not found at " + label_;
    return kOpenFailed;
  }
  return Fail(rc, "cannot look up a file", why);
}

namespace {

void ReadRow(sqlite3_stmt* q, Row* row) {
  row->bm = sqlite3_column_int64(q, 0);
  const void* rec = sqlite3_column_blob(q, 1);
  row->rec.assign(static_cast<const char*>(rec), static_cast<size_t>(sqlite3_column_bytes(q, 1)));
}

}  // namespace

int16_t LocationDb::FindByKey(const FileDef& def, const KeyDef& key, const std::string& value,
                              Row* out, std::string* why, bool fresh) {
  Settle(!fresh);
  sqlite3_stmt* q = Shaped(kFindByKey, def, key.number, [&] {
    std::string c = "k" + std::to_string(key.number);
    std::string sql = "SELECT bm, rec FROM " + def.table() + " WHERE " + c + " = ?1";
    // A key that allows duplicates needs the order and the limit to give the lowest bookmark; a
    // unique one has at most one row.
    if (!key.unique) sql += " ORDER BY " + c + ", bm LIMIT 1";
    return sql;
  }, why);
  if (q == nullptr) return kStorageError;
  // SQLITE_STATIC makes no copy, so value must stay unchanged until the bindings are cleared
  // below.
  sqlite3_bind_blob(q, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  int rc = sqlite3_step(q);
  int16_t st = kOk;
  if (rc == SQLITE_ROW) {
    ReadRow(q, out);
  } else if (rc == SQLITE_DONE) {
    st = kNotFound;
  } else {
    st = Fail(rc, "cannot read", why);
  }
  // A SELECT left without a reset would keep its read transaction open.
  sqlite3_reset(q);
  sqlite3_clear_bindings(q);
  return st;
}

int16_t LocationDb::FindByBookmark(const FileDef& def, int64_t bm, Row* out, std::string* why, bool fresh) {
  Settle(!fresh);
  sqlite3_stmt* q =
      Shaped(kFindByBookmark, def, 0, [&] { return "SELECT bm, rec FROM " + def.table() + " WHERE bm = ?1"; }, why);
  if (q == nullptr) return kStorageError;
  sqlite3_bind_int64(q, 1, bm);
  int rc = sqlite3_step(q);
  int16_t st = kOk;
  if (rc == SQLITE_ROW) {
    ReadRow(q, out);
  } else if (rc == SQLITE_DONE) {
    st = kNotFound;
  } else {
    st = Fail(rc, "cannot read", why);
  }
  sqlite3_reset(q);
  return st;
}

int16_t LocationDb::Seek(const FileDef& def, const KeyDef& key, const std::string& from,
                         int64_t after_bm, bool inclusive, const std::string* range, int limit,
                         RowBatch* out, std::string* why) {
  Settle(true);
  // Three forms of the position by one flag each: eight shapes per key.
  const bool by_key_alone = !inclusive && key.unique;
  // The flags add up to a number from 0 to 6. Going on by a unique key within a range gives 2 + 4
  // = 6, so shape 22; a first read without a range gives 1, so shape 17.
  const int form = (inclusive ? 1 : 0) | (by_key_alone ? 2 : 0) | (range != nullptr ? 4 : 0);
  sqlite3_stmt* q = Shaped(static_cast<uint8_t>(kSeek + form), def, key.number, [&] {
    std::string c = "k" + std::to_string(key.number);
    std::string where;
    // With duplicates the position is the pair of key and bookmark. Given rows (A,3), (A,7) and
    // (B,2), going on after (A,3) yields (A,7); comparing the key alone would skip it.
    if (inclusive) {
      where = c + " >= ?1";
    } else if (key.unique) {
      where = c + " > ?1";  // one row per key value: the key alone is the position
    } else {
      where = "(" + c + ", bm) > (?1, ?2)";
    }
    if (range != nullptr) where += " AND " + c + " BETWEEN ?3 AND ?5";
    std::string order = key.unique ? c : c + ", bm";
    return "SELECT bm, rec FROM " + def.table() + " WHERE " + where + " ORDER BY " + order + " LIMIT ?4";
  }, why);
  if (q == nullptr) return kStorageError;
  sqlite3_bind_blob(q, 1, from.data(), static_cast<int>(from.size()), SQLITE_STATIC);
  // Only the pair form has a ?2 in its text.
  if (!inclusive && !key.unique) sqlite3_bind_int64(q, 2, after_bm);
  std::string last;  // keys have one length: the range's bytes then 0xFF bytes are the highest it admits
  if (range != nullptr) {
    last = *range;
    // For the range "AB" on a key of 4 bytes the bounds are "AB" and "AB" FF FF. A shorter blob
    // sorts before any longer one that starts with it, so the lower bound needs no filling. For a
    // whole key both bounds are equal.
    last.resize(std::max(last.size(), static_cast<size_t>(key.length())), '\xFF');
    sqlite3_bind_blob(q, 3, range->data(), static_cast<int>(range->size()), SQLITE_STATIC);
    sqlite3_bind_blob(q, 5, last.data(), static_cast<int>(last.size()), SQLITE_STATIC);
  }
  sqlite3_bind_int(q, 4, limit);
  int16_t st = kOk;
  int rc;
  // Rows are appended, so the caller clears *out first, as NextRow does. After an error the rows
  // read so far are still in it.
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    out->bms.push_back(sqlite3_column_int64(q, 0));
    out->data.append(static_cast<const char*>(sqlite3_column_blob(q, 1)),
                     static_cast<size_t>(sqlite3_column_bytes(q, 1)));
    // Records of 10 and 12 bytes give the ends 10 and 22, from which rec(1) takes bytes 10 to 21.
    out->ends.push_back(out->data.size());
  }
  if (rc != SQLITE_DONE) st = Fail(rc, "cannot scan", why);
  sqlite3_reset(q);
  sqlite3_clear_bindings(q);
  return st;
}

namespace {

// Binds the record (?2) and its key parts (?3 on) to an insert or update and runs it once.
int StepWithRecord(sqlite3_stmt* q, const FileDef& def, const std::string& rec) {
  sqlite3_bind_blob(q, 2, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
  std::vector<std::string> keys;
  keys.reserve(def.keys.size());
  // KeyBytes gets only a pointer, so rec must be long enough for the parts of each key.
  for (const KeyDef& k : def.keys) keys.push_back(KeyBytes(k, rec.data()));
  // Binding waits until the vector is complete, because SQLite keeps pointers into these strings
  // until the step is over.
  for (size_t i = 0; i < keys.size(); ++i) {
    sqlite3_bind_blob(q, static_cast<int>(3 + i), keys[i].data(), static_cast<int>(keys[i].size()),
                      SQLITE_STATIC);
  }
  int rc = sqlite3_step(q);
  sqlite3_reset(q);
  sqlite3_clear_bindings(q);
  return rc;
}

}  // namespace

int16_t LocationDb::Insert(const FileDef& def, const std::string& rec, int64_t bm,
                           int64_t* new_bm, std::string* why) {
  Settle(false);
  sqlite3_stmt* q = Shaped(kInsert, def, 0, [&] {
    std::string cols = "bm, rec";
    std::string vals = "?1, ?2";
    int n = 3;
    for (const std::string& c : KeyColumns(def)) {
      cols += ", " + c;
      vals += ", ?" + std::to_string(n++);
    }
    return "INSERT INTO " + def.table() + "(" + cols + ") VALUES(" + vals + ")";
  }, why);
  if (q == nullptr) return kStorageError;
  // A null in the INTEGER PRIMARY KEY column makes SQLite choose the number.
  if (bm > 0) {
    sqlite3_bind_int64(q, 1, bm);
  } else {
    sqlite3_bind_null(q, 1);
  }
  int rc = StepWithRecord(q, def, rec);
  if (rc != SQLITE_DONE) return Fail(rc, "cannot add", why);
  *new_bm = sqlite3_last_insert_rowid(db_);
  // Makes each open scan at this location drop its read-ahead at the next record.
  ++local_writes_;
  return kOk;
}

int16_t LocationDb::Update(const FileDef& def, int64_t bm, const std::string& rec,
                           std::string* why) {
  Settle(false);
  sqlite3_stmt* q = Shaped(kUpdate, def, 0, [&] {
    std::string set = "rec = ?2";
    int n = 3;
    for (const std::string& c : KeyColumns(def)) set += ", " + c + " = ?" + std::to_string(n++);
    return "UPDATE " + def.table() + " SET " + set + " WHERE bm = ?1";
  }, why);
  if (q == nullptr) return kStorageError;
  // Bound before StepWithRecord, which runs the statement and then clears all its parameters.
  sqlite3_bind_int64(q, 1, bm);
  int rc = StepWithRecord(q, def, rec);
  if (rc != SQLITE_DONE) return Fail(rc, "cannot rewrite", why);
  ++local_writes_;
  // SQLite counts matched rows even if their bytes did not change, so 0 means that the bookmark is
  // gone. The write was counted above all the same, so scans read again.
  if (sqlite3_changes(db_) == 0) {
    *why = "record of " + def.code + " at " + label_ + " no longer exists";
    return kNotFound;
  }
  return kOk;
}

int16_t LocationDb::Delete(const FileDef& def, int64_t bm, std::string* why) {
  Settle(false);
  sqlite3_stmt* q = Shaped(kDelete, def, 0, [&] { return "DELETE FROM " + def.table() + " WHERE bm = ?1"; }, why);
  if (q == nullptr) return kStorageError;
  sqlite3_bind_int64(q, 1, bm);
  int rc = sqlite3_step(q);
  sqlite3_reset(q);
  if (rc != SQLITE_DONE) return Fail(rc, "cannot delete", why);
  ++local_writes_;
  if (sqlite3_changes(db_) == 0) {
    *why = "record of " + def.code + " at " + label_ + " not found";
    return kNotFound;
  }
  return kOk;
}

// Batches do not nest: a second call joins the open one, and the first EndBatch ends it for both.
// IMMEDIATE takes the write lock here, so waiting for another writer happens now and not at the
// first record.
int16_t LocationDb::BeginBatch(std::string* why) {
  if (batch_) return kOk;
  Settle(false);
  if (Exec("BEGIN IMMEDIATE", why) != kOk) return kStorageError;
  batch_ = true;
  return kOk;
}

int16_t LocationDb::EndBatch(bool commit, std::string* why) {
  if (!batch_) return kOk;
  // Cleared before the outcome is known: the batch is over even if the COMMIT fails, and the
  // caller cannot retry it.
  batch_ = false;
  // Counted for a rollback too, since a scan may have read ahead records that the rollback takes
  // back.
  ++local_writes_;
  if (commit) {
    if (Exec("COMMIT", why) == kOk) return kOk;
  }
  // Reached when the caller gives the batch up or when COMMIT failed; only the second is an error.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return commit ? kStorageError : kOk;
}


}  // namespace nw::recfile::detail
