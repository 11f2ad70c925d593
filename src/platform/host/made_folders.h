#pragma once
// The folders a step makes for a file it may not deliver, held by handles: removing them later
// removes what was made, each relative to the folder it was made in and only while it is still
// the folder made there, even when someone has meanwhile swapped a folder on its path for a
// link (a path string would then lead the removal to another user's folders).
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace nw::host {

class MadeFolders {
 public:
  // Creates every missing folder of path (a product path; "\" allowed), from the first that
  // is missing to the last, each taking the mode and group of the folder it is made in
  // (folder_mode.h). Raises 76 when one cannot be made, 58 when a file stands in the
  // way; what it made by then is removed again.
  explicit MadeFolders(std::string_view path);
  ~MadeFolders();
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;

  // How many folders it made.
  size_t size() const { return made_.size(); }

  // Removes the folders it made, last first, each only while it is empty and is the one made
  // (device and inode). Never raises.
  void RemoveEmpty() noexcept;

 private:
  struct Made {
    int parent = -1;  // the folder it was made in, held open
    std::string name;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  std::vector<Made> made_;
};

}  // namespace nw::host
