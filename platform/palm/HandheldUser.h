// A HotSync user's name is the name of the user's folders under <prefix>/handheld/ (the RAM
// databases' and the card's), so it must be a plain folder name: not empty, "." or "..", and
// without a separator ('/' or '\').
#pragma once

#include <string>

namespace palm {

inline bool ValidUserName(const std::string& user) {
  return !user.empty() && user != "." && user != ".." && user.find_first_of("/\\") == std::string::npos;
}

}  // namespace palm
