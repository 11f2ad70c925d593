#pragma once
// Test support: a registry as an earlier nwregistry made it, from a fresh one altered back.
#include <string>

namespace nw::test {

// Turns the fresh sample registry of dir (engine 'S' or 'O') into the form the earliest
// layouts gave, rows untouched: no pending-adds tables (<prefix>_pend), no keys (the "_key"
// indexes and the text twins), atts_description declared 64 wide (CHAR(64) on SQL Server,
// RAWTEXT(64) on Oracle) and, on SQL Server, the char and varchar columns COLLATE RTRIM.
void MakeEarlierRegistry(const std::string& dir, char engine);

}  // namespace nw::test
