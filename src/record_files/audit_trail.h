#pragma once
// The audit trail: one AUD record per audited action, numbered from the running sequence in
// CONF "C00" (378/6) and keyed from the record buffer that the action code names. It works on
// the calling thread's module copy of the layer as the caller prepared it: slots on a
// connection pointed at the database, CONF and AUD open, and the buffers of the records
// concerned filled. CONF "C00" stays locked from its read until the entry is written.
#include <cstdint>
#include <functional>
#include <string>

#include "calvexinary/variant.h"

namespace nw::recordfiles {

// vntAction is a code of one character, or of two (further characters are ignored); vntExtra is
// not read. The user is written upper-cased in 30 characters, strDetail cut to 20.
//
// True when the entry was written or CONF 903/1 is "N" (the trail is off). False when no entry
// was written for any other reason: CONF "C00" unreadable (or still locked after the lock's
// wait), the sequence would pass 999999, 1,000 numbers in a row were taken, the add failed, or a
// run-time error; each of these writes an error entry to the event log naming the action code
// and the status or reason, never record contents. Raises nothing.
bool AuditTrail_DoD5015(Variant& vntAction, Variant& vntExtra, std::string& strUserID, std::string& strDetail);

// For an entry that must be written once even when its writer is killed on the way: before each
// add, under the CONF lock, CONF 378/6 is rewritten to the entry's number first (so no other
// writer is given it, even once this one is gone) and numbered(sequence) is called, for the
// caller to record it; a failed add sets CONF 378/6 back. With again (a number an earlier call
// recorded, 0 for none) the entry is first looked for under that number: one with the same
// action, keys, user and detail is this entry, and nothing is written; when the number is free
// (and CONF 378/6 is past it), the entry is written under it; else under a fresh number.
struct AuditNumbering {
  int32_t again = 0;
  std::function<void(int32_t sequence)> numbered;
};
bool AuditTrail_DoD5015(Variant& vntAction, Variant& vntExtra, std::string& strUserID, std::string& strDetail,
                        const AuditNumbering& numbering);

}  // namespace nw::recordfiles
