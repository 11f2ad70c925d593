#pragma once
// The process-wide table of open instances by handle. Thread-safe; the instances it hands
// out stay alive while a caller holds them, even if they are closed meanwhile.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/fulltext/instance.h"

namespace nw::fulltext {

class InstanceRegistry {
 public:
  // Instances open at once in the process. Nothing closes an instance a page abandoned, and
  // one with an open index holds four file descriptors: the cap leaves most of a usual
  // limit of 1,024 to the rest of the process.
  static constexpr std::size_t kMaxOpen = 100;

  static InstanceRegistry& Get();

  InstanceRegistry(const InstanceRegistry&) = delete;
  InstanceRegistry& operator=(const InstanceRegistry&) = delete;

  // The new instance's handle, or 0 when kMaxOpen instances are open.
  std::int16_t Add();
  // Null for a handle that is not open.
  std::shared_ptr<Instance> Find(std::int16_t handle) const;
  bool IsOpen(std::int16_t handle) const;
  bool Remove(std::int16_t handle);

 private:
  InstanceRegistry() = default;

  mutable std::mutex mu_;
  std::map<std::int16_t, std::shared_ptr<Instance>> instances_;
  std::int16_t last_handle_ = 0;
};

}  // namespace nw::fulltext
