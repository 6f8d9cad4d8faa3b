// The menus of the desktop program, by resource id.
#include "platform/mfc/Resource.h"

namespace {

using Item = mfc::MenuItemResource;
// Must stay above kMenu129, which copies it while being built: objects of one unit are initialised
// in the order of their definitions.
const Item kSeparator{0, "", {}};

// The main window's menu bar.
const std::vector<Item> kMenu129 = {
    {0, "&File",
     {{32881, "&Import", {}},
      {32882, "&Export", {}},
      {57607, "&Print", {}},
      kSeparator,
      {32792, "&Quit", {}}}},
    {0, "&Operation",
     {{32884, "&Daily Tracking", {}},
      kSeparator,
      {32885, "&Users and Plans", {}},
      {32886, "&Food Database", {}},
      {32887, "&Exercise Database", {}},
      kSeparator,
      {32888, "Diet &Schedule", {}},
      {32889, "&Meals", {}},
      {32890, "E&xercise Schedule", {}},
      {32891, "Exercise &Sets", {}},
      kSeparator,
      {32892, "&Tools", {}},
      {32893, "&Chart", {}},
      {32894, "&About Trimvantage", {}}}},
};

}  // namespace

namespace mfc {

// The answer points at the static table, so callers neither free it nor need to copy it; every id
// but 129 gives null.
const std::vector<MenuItemResource>* FindMenuResource(UINT id) {
  return id == 129 ? &kMenu129 : nullptr;
}

}  // namespace mfc
