// Counts the summary rows the daily databases write while it lives, through the data layer's
// summary write watch (desktop/data/DailyDB.h): for the tests that check that an operation on a
// day writes its summary once, or a day shown again writes nothing. One at a time.
#pragma once

#include <cstdint>

#include "desktop/data/DailyDB.h"

namespace tv::test {

class SummaryWrites {
 public:
  SummaryWrites() : replaced_(WatchSummaryWrites(&Note)) { Written() = 0; }
  ~SummaryWrites() { WatchSummaryWrites(replaced_); }
  SummaryWrites(const SummaryWrites&) = delete;
  SummaryWrites& operator=(const SummaryWrites&) = delete;

  // The summary rows written since it was made (inserted or updated, whether or not the write
  // succeeded).
  std::uint64_t Count() const { return Written(); }

 private:
  static std::uint64_t& Written() {
    static std::uint64_t written = 0;
    return written;
  }
  static void Note() { ++Written(); }

  SummaryWriteWatch replaced_;
};

}  // namespace tv::test
