#include "desktop/data/ProfileRules.h"

namespace {
constexpr double kAgeLimit = 150;     // years, not reached
constexpr double kHeightLimit = 300;  // cm, not reached
}  // namespace

// A number that is no number (NaN) fails both comparisons and is refused with the rest.
bool IsPersonAge(double years) { return years > 0 && years < kAgeLimit; }

bool IsPersonHeight(double centimetres) { return centimetres > 0 && centimetres < kHeightLimit; }

bool IsPersonName(const char* name) {
  if (name == nullptr) return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c != ' ' && *c != '\t') return true;
  }
  return false;
}
