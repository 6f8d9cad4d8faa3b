/*
 * Logs each message as it comes, then appends it to one of three lists, in order and with repeats
 * kept; only Failure's list makes Failed() true.
 */
#include "conduit/RunReport.h"

#include "conduit/ConduitSettings.h"

void RunReport::Failure(const char* sourceUnit, int line, const std::string& text) {
  LogConduitError(sourceUnit, line, text.c_str());
  failures_.push_back(text);
}

void RunReport::Skipped(const char* sourceUnit, int line, const std::string& text) {
  LogConduitError(sourceUnit, line, text.c_str());
  skipped_.push_back(text);
}

void RunReport::Note(const char* sourceUnit, int line, const std::string& text) {
  LogConduitError(sourceUnit, line, text.c_str());
  notes_.push_back(text);
}
