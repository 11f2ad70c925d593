#pragma once
// The security model: an item is visible to a user in a database when one of the security
// ids granted to the user's action officers there equals the item's id; database level "9"
// gives full access, but only to a user who holds no ids there. The restricted listings
// build their filters on ReadUserSecurity; Guard_ASP2SQL hands out UserAsecIdListSql.
#include <string>
#include <string_view>
#include <vector>

#include "calvexinary/variant.h"
#include "component/sql_frame.h"
#include "platform/sql/dialect.h"

namespace nw {

class BusLogic;

// The level that gives full access.
inline constexpr std::string_view kFullAccessLevel = "9";

// True when the level, trimmed of blanks, is the full-access level.
bool IsFullAccessLevel(std::string_view level);

// The SQL text of the user's ids in the database with that prefix: the asec ids UNION the
// ssec ids granted to the user's action officers there, one column named asec_id, fit to
// stand in parentheses after IN. Raises error 5 when the prefix fails the prefix check.
std::string UserAsecIdListSql(sql::Dialect d, std::string_view prefix, std::string_view user);

// What GetSecurityCodesAndUserAccess answers.
struct UserSecurity {
  // The user's asec ids in the database, in the order read; a single "" when none.
  std::vector<std::string> asec_ids{""};
  // Level "9" for a user who holds no ids: no restriction at all.
  bool full_access = false;
};

// Runs the engine switch on self, then reads on conn the user's asec ids in the database
// (bare prefix) and, only when there are none, the user's level there. Every statement is
// traced; every failure (a prefix that fails the check included) reaches the caller.
UserSecurity ReadUserSecurity(BusLogic& self, std::string_view bare_prefix, const ConnectionPtr& conn,
                              std::string_view user);

// ids as the automation array of Strings with bounds 0 to n-1.
Variant AsecIdArray(const std::vector<std::string>& ids);

}  // namespace nw
