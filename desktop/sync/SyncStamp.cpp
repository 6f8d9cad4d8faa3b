#include "desktop/sync/SyncStamp.h"

#include <ctime>
#include <limits>

#include "platform/win/WinTime.h"

namespace {

constexpr std::uint32_t kHalfRange = std::uint32_t{1} << 31;

// The clock as a stamp; none before the first second a stamp holds or past the last.
std::optional<std::uint32_t> ClockStamp() {
  const std::time_t now = win::Now();
  if (now < 1 || now > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(now);
}

std::string UtcText(std::time_t time) {
  std::tm utc{};
  if (!gmtime_r(&time, &utc)) return std::to_string(time) + " seconds from 1970";
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

}  // namespace

bool SyncStampLater(std::uint32_t a, std::uint32_t b) {
  if (a == b || a == 0) return false;
  if (b == 0) return true;
  return static_cast<std::uint32_t>(a - b) < kHalfRange;
}

std::uint32_t StampPast(std::uint32_t stamp, std::uint32_t earlier) {
  if (SyncStampLater(stamp, earlier)) return stamp;
  const std::uint32_t next = earlier + 1;
  return next == 0 ? 1 : next;
}

std::uint32_t NextSyncStamp(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t later = SyncStampLater(a, b) ? a : b;
  // A clock outside the stamps' range stands for 0, which no stamp is later than.
  return StampPast(ClockStamp().value_or(0), later);
}

std::optional<std::string> SyncClockRefusal() {
  if (ClockStamp()) return std::nullopt;
  return "The computer's clock says " + UtcText(win::Now()) + ", outside the times a synchronization can record (" +
         UtcText(1) + " to " + UtcText(std::numeric_limits<std::uint32_t>::max()) +
         "). Nothing was synchronized; set the clock and synchronize again.";
}
