#pragma once
// A sample registry made for one benchmark run in the temporary folder.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tools/registry_builder.h"

namespace nw::bench {

// A new sample registry of the engine's layout named after `name`; its folder. Named per
// process: other runs of the benchmarks may share the machine. The caller removes it.
inline std::string MakeRegistry(const std::string& name, char engine, bool demo = false) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("nwbench-" + name + "-" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(dir);
  nw::tools::RegistryOptions o;
  o.dir = dir;
  o.engine = engine;
  o.demo = demo;
  nw::tools::CreateRegistry(o);
  return dir;
}

}  // namespace nw::bench
