// Counts the summary rows written while it lives, by the insert and update statements of the
// DailySummary table that the databases of one engine environment run (its statement watch,
// engine/NoxEnvironment.h): for the tests that check that an operation on a day writes its summary
// once, or a day shown again writes nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/NoxEnvironment.h"

namespace tv::test {

class SummaryWrites final : public CNoxStatementWatch {
 public:
  explicit SummaryWrites(CNoxEnvironment& environment)
      : environment_(environment), replaced_(environment.WatchStatements(this)) {}
  ~SummaryWrites() { environment_.WatchStatements(replaced_); }
  SummaryWrites(const SummaryWrites&) = delete;
  SummaryWrites& operator=(const SummaryWrites&) = delete;

  // The summary rows written since it was made (inserted or updated, whether or not the write
  // succeeded).
  std::uint64_t Count() const { return written_; }

  void StatementStarts(const char* statement) override {
    for (const char* write : {"INSERT INTO DailySummary ", "UPDATE DailySummary "}) {
      if (std::strncmp(statement, write, std::strlen(write)) == 0) ++written_;
    }
    if (replaced_) replaced_->StatementStarts(statement);
  }

 private:
  CNoxEnvironment& environment_;
  CNoxStatementWatch* replaced_;
  std::uint64_t written_ = 0;
};

}  // namespace tv::test
