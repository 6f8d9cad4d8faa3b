#include "platform/ado/jet/JetFormat.h"

#include <array>
#include <utility>

namespace jet::format {

void ScrambleHeader(std::uint8_t* region, std::size_t size) {
  // RC4 keyed with the fixed four bytes every Jet file uses for this region.
  static constexpr std::array<std::uint8_t, 4> kKey = {0xC7, 0xDA, 0x39, 0x6B};
  std::array<std::uint8_t, 256> state{};
  for (std::size_t i = 0; i < state.size(); ++i) state[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < state.size(); ++i) {
    j = static_cast<std::uint8_t>(j + state[i] + kKey[i % kKey.size()]);
    std::swap(state[i], state[j]);
  }
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  for (std::size_t k = 0; k < size; ++k) {
    x = static_cast<std::uint8_t>(x + 1);
    y = static_cast<std::uint8_t>(y + state[x]);
    std::swap(state[x], state[y]);
    region[k] ^= state[static_cast<std::uint8_t>(state[x] + state[y])];
  }
}

}  // namespace jet::format
