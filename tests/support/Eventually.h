// Waiting for what happens by itself (a program ends, a window comes, a file is written): a wait
// ends as soon as its condition holds, so its limit only says when to call it a failure, and is
// long enough for a machine that runs other builds at the same time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tv::test {

inline constexpr std::chrono::seconds kPatience{120};
inline constexpr int kPatienceSeconds = static_cast<int>(kPatience.count());
inline constexpr unsigned kPatienceMilliseconds = static_cast<unsigned>(kPatience.count() * 1000);

// Whether `condition` holds within kPatience, asked every 10 ms.
inline bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tv::test
