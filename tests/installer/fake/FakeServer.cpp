// A library with the registration entry points of an in-process server, for the installer's
// tests: each call appends its name to the file named by TV_FAKE_SERVER_TRACE and answers the
// number in TV_FAKE_SERVER_RESULT (0 when unset). With TV_FAKE_SERVER_STATE it keeps its
// registration in that file, as a server keeps its keys: registering makes the file, and
// unregistering deletes it or, with no file there, fails as a server whose keys are gone does.
// It uses nothing of the platform layer.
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

// Each load appends "load" to the file named by TV_FAKE_SERVER_LOADS: a library refused before it
// is loaded leaves none.
__attribute__((constructor)) void RecordLoad() {
  if (const char* loads = std::getenv("TV_FAKE_SERVER_LOADS")) {
    if (std::FILE* file = std::fopen(loads, "a")) {
      std::fprintf(file, "load\n");
      std::fclose(file);
    }
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t DllRegisterServer() {
  if (const char* state = std::getenv("TV_FAKE_SERVER_STATE")) {
    if (std::FILE* file = std::fopen(state, "w")) std::fclose(file);
  }
  return Record("register");
}
extern "C" __attribute__((visibility("default"))) std::int32_t DllUnregisterServer() {
  constexpr std::int32_t kKeyNotFound = static_cast<std::int32_t>(0x80070002u);
  if (const char* state = std::getenv("TV_FAKE_SERVER_STATE"); state && std::remove(state) != 0) {
    Record("unregister");
    return kKeyNotFound;
  }
  return Record("unregister");
}
