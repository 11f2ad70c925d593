#pragma once
// The engine set-up that BusLogic and clsZELOLE share: the database password and the engine
// letter come from the protected setup record, and the thread's connection string and engine
// flag follow from them. Each class wraps these in its own failure rule.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nw {

// Fills the thread's setup record from the component's data folder and answers its trimmed
// password field, or the fallback setting (NW_FALLBACK_DB_PASSWORD) when the record is not
// filled. The password never leaves memory.
std::string SetupRecordPassword();

// The engine letter of the setup record kept in the component's folder: one character, NUL
// when the record cannot be read.
std::string SetupRecordEngineLetter();

// Sets gintDBType and gstrConnectionString of the thread: "S" (exactly) is SQL Server (0),
// any other letter Oracle (1). Answers the engine flag.
int16_t SetThreadEngine(std::string_view letter, std::string_view password);

// The set-up both classes run before their SQL: SetThreadEngine with the engine letter and the
// password of the setup records. What was read is kept per thread while NW_APP_PATH is the
// same and neither record file has changed, so a repeated set-up reads no file, only stats
// both; a change written by any process before the set-up starts is read by it.
int16_t SetUpThreadEngine();

// SetUpThreadEngine for the classes' set-up methods: nothing when the records cannot be read,
// so that each class applies its own fallback. A record that is there but unread (out of
// descriptors, 67; refused to this user or not a file, 70, naming it and the reason) raises, so
// the engine stays as it was and the caller hears why, rather than run on another dialect
// (BusLogic's public setupDBType logs it and takes its failure road instead).
std::optional<int16_t> TrySetUpThreadEngine();

}  // namespace nw
