#pragma once
// Connection strings and data-source names. A connection string is "key=value" pairs
// separated by ";" (a value may be quoted with " or '); keys ignore case. A data source
// name resolves to a SQLite file through the [DataSources] section of datasources.ini
// (the file NW_DATASOURCES names, else datasources.ini in the component directory; a
// relative path is read from the ini file's folder), and by default to
// data/<name>.sqlite under the component directory.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nw::ado {

class ConnectionString {
 public:
  // Throws ComError (3001) on a malformed string; the message never repeats the string.
  static ConnectionString Parse(std::string_view text);

  // The value of a key, nullopt when absent.
  std::optional<std::string> Get(std::string_view key) const;
  // The string without its password, as it may be shown again; every other pair stays as
  // written, quotes and all, so that the text parses again to the same values.
  std::string WithoutPassword() const;

 private:
  struct Pair {
    std::string key;
    std::string value;
    std::string text;  // the pair as written, blanks around it removed
  };
  std::vector<Pair> pairs_;
};

// Throws ComError (provider failure) for a name that is not a plain name, such as one that
// would reach outside the data folder, and when NW_DATASOURCES names a file that does not exist.
std::string ResolveDataSource(std::string_view name);

// What is missing when the file of a data source is: the file a datasources.ini maps it to,
// the component directory, its data folder, or the file in it. "" when the file exists.
std::string MissingDataSourceFile(std::string_view name);

}  // namespace nw::ado
