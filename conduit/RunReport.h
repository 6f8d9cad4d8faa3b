// What a HotSync run tells its user as it goes: the progress window's status text and position,
// and the failures that make the run end without its success message. Every failure is written to
// the error log as it is recorded.
#pragma once

#include <string>
#include <vector>

class RunReport {
 public:
  virtual ~RunReport() = default;

  // Sets the status text and the bar's position and lets the user read them.
  void Progress(const std::string& status, int position) {
    position_ = position;
    Show(status, position);
  }
  int Position() const { return position_; }

  // Logs "File is:<unit>, Line at:<line>, Error Info:<text>" and keeps the text for the run's end.
  void Failure(const char* sourceUnit, int line, const std::string& text);
  bool Failed() const { return !failures_.empty(); }
  const std::vector<std::string>& Failures() const { return failures_; }

  // Logs as Failure does and keeps the text of something the run left alone on purpose (a
  // handheld database that is not the product's), which the user is told at the run's end; the
  // run still succeeds.
  void Skipped(const char* sourceUnit, int line, const std::string& text);
  const std::vector<std::string>& SkippedItems() const { return skipped_; }

  // Logs as Failure does and keeps the text of something the run did on purpose that cost data
  // the user may miss (a handheld's changes replaced by a newer copy), which the user is told at
  // the run's end; the run still succeeds.
  void Note(const char* sourceUnit, int line, const std::string& text);
  const std::vector<std::string>& Notes() const { return notes_; }

 protected:
  virtual void Show(const std::string& status, int position) = 0;

 private:
  int position_ = 0;
  std::vector<std::string> failures_;
  std::vector<std::string> skipped_;
  std::vector<std::string> notes_;
};
