#pragma once
// A user's action-officer number for one database (std_udb.udb_aono), read as the public
// GetUserAO reads it, for callers to whom "no number" is an answer rather than a failure.
#include <optional>
#include <string>
#include <string_view>

namespace nw {

class BusLogic;

// The number, on a connection of its own (engine set-up first); nullopt when the user has
// no std_udb row for the database whose db_prefix is bare_prefix, or a Null udb_aono. A
// database error raises.
std::optional<std::string> UserAONumber(BusLogic& self, std::string_view bare_prefix, std::string_view user);

}  // namespace nw
