// The diagnostic log of the test program as the provider writes it: one test's lines, text only.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/data/DiagnosticLog.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::test {

// Starts a log of the test's own on its machine and closes it at the end.
class ProviderLog {
 public:
  explicit ProviderLog(const ScopedPrefix& machine) : machine_(machine) { CDiagnosticLog::Instance()->Close(); }
  ~ProviderLog() { CDiagnosticLog::Instance()->Close(); }
  ProviderLog(const ProviderLog&) = delete;
  ProviderLog& operator=(const ProviderLog&) = delete;

  // The text of every line written so far (what follows "thr 0x........ : "), a line feed the
  // writer put at its end included; the header lines are left out.
  std::vector<std::string> Texts() const {
    std::ifstream in(machine_.file("drive_c/test_syncprovider_log.txt"), std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::vector<std::string> texts;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      const std::size_t thread = line.find(",thr 0x");
      const std::size_t separator = thread == std::string::npos ? std::string::npos : line.find(" : ", thread);
      if (separator != std::string::npos) texts.push_back(line.substr(separator + 3));
      start = end + 2;
    }
    return texts;
  }

  // Forgets the lines so far: the next Texts() starts after them.
  void Restart() { CDiagnosticLog::Instance()->Close(); }

 private:
  const ScopedPrefix& machine_;
};

}  // namespace tv::test
