// A library with the registration entry points of an in-process server, for the installer's
// tests: each call appends its name to the file named by TV_FAKE_SERVER_TRACE and answers the
// number in TV_FAKE_SERVER_RESULT (0 when unset). It uses nothing of the platform layer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::int32_t Record(const char* call) {
  if (const char* trace = std::getenv("TV_FAKE_SERVER_TRACE")) {
    if (std::FILE* file = std::fopen(trace, "a")) {
      std::fprintf(file, "%s\n", call);
      std::fclose(file);
    }
  }
  const char* result = std::getenv("TV_FAKE_SERVER_RESULT");
  return result ? static_cast<std::int32_t>(std::strtol(result, nullptr, 10)) : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t DllRegisterServer() { return Record("register"); }
extern "C" __attribute__((visibility("default"))) std::int32_t DllUnregisterServer() { return Record("unregister"); }
