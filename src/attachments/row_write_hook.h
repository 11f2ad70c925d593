#pragma once
// A test's hook at the steps of a new attachment where a writer that dies must leave nothing
// half-written, unnamed or unaudited: "staged" (the upload copied, before the send), "rows"
// (between the vers and comp inserts), "committed" (the rows committed, of a check-in too,
// the stored file not yet named and the audit entry not yet written) and "audited" (the
// entry written, the record files not yet closed, the row not yet deleted); and "counted"
// (a recount of versions between its count and its write). Unset outside tests; set before
// any add runs.
// Inside the audit step: "auditing" (its trace line written), "numbering" (the entry's number
// taken in CONF, not yet in the owner file), "numbered" (the number in the owner file, the
// entry not yet added) and "entered" (the entry added, not yet marked written).
// A fetch (copySecureAttachment): "fetching" (its destination's folders made, the file not
// yet fetched).
#include <functional>
#include <string_view>

namespace nw {

void SetRowWriteHook(std::function<void(std::string_view step)> hook);
void RunRowWriteHook(std::string_view step);

}  // namespace nw
