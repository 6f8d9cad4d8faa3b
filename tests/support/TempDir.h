// A fresh temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <map>
#include <string>

namespace tv::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Every file under a folder, by its path relative to the folder, with its bytes: taken before and
// after a call, two snapshots show that it changed nothing on disk.
std::map<std::string, std::string> FolderSnapshot(const std::string& folder);

}  // namespace tv::test
