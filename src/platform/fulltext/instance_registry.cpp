/*
 * Hands out numeric handles for engine instances and finds the instances by them again. One mutex
 * guards the table and the handle counter, but only during each call; work on an instance itself
 * is serialised by that instance's own mutex.
 */
#include "platform/fulltext/instance_registry.h"

#include <limits>

namespace nw::fulltext {

InstanceRegistry& InstanceRegistry::Get() {
  static InstanceRegistry registry;
  return registry;
}

std::int16_t InstanceRegistry::Add() {
  constexpr std::int16_t kMaxHandle = std::numeric_limits<std::int16_t>::max();
  std::lock_guard<std::mutex> lock(mu_);
  // The cap lies far below the number of handles, so the loop below always finds a free one.
  if (instances_.size() >= kMaxOpen) return 0;
  // Handles go round rather than restart at 1, so a stale handle rarely meets a new instance.
  do {
    last_handle_ = last_handle_ == kMaxHandle ? 1 : static_cast<std::int16_t>(last_handle_ + 1);
  } while (instances_.count(last_handle_) > 0);
  instances_.emplace(last_handle_, std::make_shared<Instance>());
  return last_handle_;
}

std::shared_ptr<Instance> InstanceRegistry::Find(std::int16_t handle) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto found = instances_.find(handle);
  return found == instances_.end() ? nullptr : found->second;
}

bool InstanceRegistry::IsOpen(std::int16_t handle) const {
  std::lock_guard<std::mutex> lock(mu_);
  return instances_.count(handle) > 0;
}

// Drops only the table's reference: an instance still held by a caller is destroyed when the last
// holder lets go.
bool InstanceRegistry::Remove(std::int16_t handle) {
  std::lock_guard<std::mutex> lock(mu_);
  return instances_.erase(handle) > 0;
}

}  // namespace nw::fulltext
