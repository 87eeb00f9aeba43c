// A scratch directory for a test, removed with everything in it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace korvanel::testing {

// Makes a new empty directory under the system's temporary path in its constructor and deletes the
// whole tree in its destructor, so files put there last as long as the object. The process id and
// a counter in the name keep objects with the same tag apart. operator/ only forms a path and
// creates nothing. The object owns the directory, so it cannot be copied: a second owner would
// delete the tree under the first.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag = "scratch") {
    static int counter = 0;
    path_ =
        std::filesystem::temp_directory_path() /
        ("korvanel-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a directory left by an earlier run may have this very name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    // Passing an error code keeps a failed removal from throwing out of the destructor, which
    // would terminate the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The names in it, sorted.
  std::vector<std::string> Names() const { return NamesIn(path_); }
  static std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no set order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace korvanel::testing
