#pragma once
// Files the providers make beside a database (the writers' line, an empty shared-memory file)
// take the database's own mode and group whatever the umask, and its owner when root makes
// them, so that every user who may use the database may use them too.
#include <string>

namespace nw::sql {

// Opens the file at path with flags (O_RDWR or O_RDONLY), making it when missing as said
// above. -1 with errno set when it cannot be opened or made.
int OpenBesideDatabase(const std::string& database, const std::string& path, int flags);

// Gives an open file the database's mode and group where they differ and this user may change
// them (its owner, or root); a file made before under a narrower umask is mended so.
void MatchDatabase(int fd, const std::string& database) noexcept;

}  // namespace nw::sql
