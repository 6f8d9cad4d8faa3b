#include "platform/win/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/Bytes.h"
#include "platform/win/NeverDestroyed.h"
#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"

struct HKEY__ {
  int hive;                       // index into kHiveNames
  std::vector<std::string> path;  // key names below the hive's root
  REGSAM access;
};

namespace {

const char* const kHiveNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

HKEY__ g_classesRoot{0, {}, KEY_ALL_ACCESS};
HKEY__ g_currentUser{1, {}, KEY_ALL_ACCESS};
HKEY__ g_localMachine{2, {}, KEY_ALL_ACCESS};

bool IsPredefined(HKEY key) {
  return key == &g_classesRoot || key == &g_currentUser || key == &g_localMachine;
}

// Handles given out and not yet closed, so that a stale or doubled close is refused, not a crash.
// Keys are still closed while the process exits, so the table is never destroyed.
struct OpenHandles {
  std::mutex mutex;
  std::set<HKEY> handles;
};

OpenHandles& Handles() {
  static win::NeverDestroyed<OpenHandles> table;
  return *table;
}

HKEY__* Resolve(HKEY key) {
  if (IsPredefined(key)) return key;
  OpenHandles& table = Handles();
  std::lock_guard lock(table.mutex);
  return table.handles.count(key) ? key : nullptr;
}

HKEY NewHandle(int hive, std::vector<std::string> path, REGSAM access) {
  HKEY handle = new HKEY__{hive, std::move(path), access};
  OpenHandles& table = Handles();
  std::lock_guard lock(table.mutex);
  table.handles.insert(handle);
  return handle;
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const auto x = static_cast<unsigned char>(FoldCase(a[i]));
      const auto y = static_cast<unsigned char>(FoldCase(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

// ---- The hive in memory ----

struct Value {
  std::string name;
  DWORD type;
  std::vector<BYTE> data;
};

// How deep a key may lie below its hive's root, as on Windows. The depth of a path the caller
// names is checked before the hive is touched; a hive file holding a deeper key is damaged.
constexpr std::size_t kMaxKeyDepth = 512;

struct Key {
  std::vector<Value> values;  // in the order they were first set
  std::map<std::string, std::unique_ptr<Key>, CaseLess> subkeys;

  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Subkeys are taken apart one at a time from a list of our own, so that a deep tree never
  // nests the destructors it runs.
  ~Key() {
    std::vector<std::unique_ptr<Key>> pending;
    const auto takeSubkeys = [&pending](Key& key) {
      for (auto& entry : key.subkeys) pending.push_back(std::move(entry.second));
      key.subkeys.clear();
    };
    takeSubkeys(*this);
    while (!pending.empty()) {
      std::unique_ptr<Key> key = std::move(pending.back());
      pending.pop_back();
      takeSubkeys(*key);
    }
  }

  Value* FindValue(std::string_view name) {
    for (Value& v : values)
      if (SameName(v.name, name)) return &v;
    return nullptr;
  }
  Key* FindSubkey(const std::string& name) {
    auto it = subkeys.find(name);
    return it == subkeys.end() ? nullptr : it->second.get();
  }
  Key* Descend(const std::vector<std::string>& path) {
    Key* key = this;
    for (const std::string& name : path) {
      key = key->FindSubkey(name);
      if (!key) return nullptr;
    }
    return key;
  }
};

bool HasControlCharacter(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

// "a\b\c" -> {"a","b","c"}. A leading backslash or an empty name inside the path is a bad path;
// one trailing backslash is ignored.
DWORD SplitKeyPath(const char* subKey, std::vector<std::string>* out) {
  out->clear();
  if (!subKey || !*subKey) return ERROR_SUCCESS;
  std::string_view rest(subKey);
  if (rest.front() == '\\') return ERROR_BAD_PATHNAME;
  if (rest.back() == '\\') rest.remove_suffix(1);
  while (true) {
    const size_t cut = rest.find('\\');
    std::string_view part = rest.substr(0, cut);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (HasControlCharacter(part)) return ERROR_INVALID_PARAMETER;
    out->emplace_back(part);
    if (cut == std::string_view::npos) return ERROR_SUCCESS;
    rest.remove_prefix(cut + 1);
  }
}

// ---- REGEDIT4 text ----

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// A quoted string with \\ and \" escapes; s starts at the opening quote.
bool ParseQuoted(std::string_view& s, std::string* out) {
  if (s.empty() || s.front() != '"') return false;
  s.remove_prefix(1);
  out->clear();
  while (!s.empty()) {
    char c = s.front();
    s.remove_prefix(1);
    if (c == '"') return true;
    if (c == '\\') {
      if (s.empty()) return false;
      c = s.front();
      s.remove_prefix(1);
    }
    out->push_back(c);
  }
  return false;
}

bool ParseHexNumber(std::string_view s, DWORD* out) {
  if (s.empty() || s.size() > 8) return false;
  DWORD v = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<DWORD>(d);
  }
  *out = v;
  return true;
}

bool ParseHexBytes(std::string_view s, std::vector<BYTE>* out) {
  out->clear();
  SkipBlanks(s);
  if (s.empty()) return true;
  while (true) {
    SkipBlanks(s);
    if (s.size() < 2) return false;
    const int hi = HexDigit(s[0]), lo = HexDigit(s[1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<BYTE>(hi * 16 + lo));
    s.remove_prefix(2);
    SkipBlanks(s);
    if (s.empty()) return true;
    if (s.front() != ',') return false;
    s.remove_prefix(1);
  }
}

// The data after "=": "text", dword:xxxxxxxx, hex:.. (REG_BINARY) or hex(t):.. (any type).
bool ParseData(std::string_view s, Value* value) {
  SkipBlanks(s);
  if (!s.empty() && s.front() == '"') {
    std::string text;
    if (!ParseQuoted(s, &text)) return false;
    SkipBlanks(s);
    if (!s.empty()) return false;
    value->type = REG_SZ;
    value->data.assign(text.begin(), text.end());
    value->data.push_back(0);
    return true;
  }
  if (s.substr(0, 6) == "dword:") {
    DWORD v;
    std::string_view digits = s.substr(6);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    if (!ParseHexNumber(digits, &v)) return false;
    value->type = REG_DWORD;
    value->data.resize(4);
    base::bytes::PutU32LE(value->data.data(), v);
    return true;
  }
  if (s.substr(0, 4) == "hex:") {
    value->type = REG_BINARY;
    return ParseHexBytes(s.substr(4), &value->data);
  }
  if (s.substr(0, 4) == "hex(") {
    const size_t close = s.find("):");
    if (close == std::string_view::npos) return false;
    if (!ParseHexNumber(s.substr(4, close - 4), &value->type)) return false;
    return ParseHexBytes(s.substr(close + 2), &value->data);
  }
  return false;
}

// Logical lines: CR LF or LF ends a line; a hex line ending in a backslash goes on in the next.
std::vector<std::string> LogicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!current.empty()) {
      size_t first = line.find_first_not_of(" \t");
      line = first == std::string::npos ? std::string() : line.substr(first);
    }
    current += line;
    const bool continues = !current.empty() && current.back() == '\\' &&
                           current.find("=hex") != std::string::npos && current.front() != '[';
    if (continues) {
      current.pop_back();
      continue;
    }
    lines.push_back(std::move(current));
    current.clear();
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

bool ParseHive(const std::string& text, const char* hiveName, Key* root) {
  bool sawHeader = false;
  Key* key = nullptr;
  for (const std::string& raw : LogicalLines(text)) {
    std::string_view line(raw);
    SkipBlanks(line);
    if (line.empty() || line.front() == ';') continue;
    if (!sawHeader) {
      if (line != "REGEDIT4") return false;
      sawHeader = true;
      continue;
    }
    if (line.front() == '[') {
      const size_t close = line.rfind(']');
      if (close == std::string_view::npos) return false;
      std::string_view path = line.substr(1, close - 1);
      const size_t cut = path.find('\\');
      if (!SameName(path.substr(0, cut), hiveName)) return false;
      std::vector<std::string> names;
      if (cut != std::string_view::npos) {
        const std::string rest(path.substr(cut + 1));
        if (rest.empty() || SplitKeyPath(rest.c_str(), &names) != ERROR_SUCCESS) return false;
        if (names.size() > kMaxKeyDepth) return false;
      }
      key = root;
      for (const std::string& name : names) {
        auto& slot = key->subkeys[name];
        if (!slot) slot = std::make_unique<Key>();
        key = slot.get();
      }
      continue;
    }
    if (!key) return false;
    Value value;
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else if (!ParseQuoted(line, &value.name)) {
      return false;
    }
    SkipBlanks(line);
    if (line.empty() || line.front() != '=') return false;
    line.remove_prefix(1);
    if (!ParseData(line, &value)) return false;
    if (Value* old = key->FindValue(value.name))
      *old = std::move(value);
    else
      key->values.push_back(std::move(value));
  }
  // Every hive written ends with a line end: a file without one was cut short, and one without the
  // header (an empty file among them) was never whole.
  return sawHeader && text.back() == '\n';
}

void AppendQuoted(std::string* out, std::string_view text) {
  out->push_back('"');
  for (char c : text) {
    if (c == '"' || c == '\\') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

// A REG_SZ is written as a quoted string only when that reads back to the same bytes: one
// terminating zero, no zero or control character inside. Anything else is written as hex(1).
bool WritableAsQuoted(const std::vector<BYTE>& data) {
  if (data.empty() || data.back() != 0) return false;
  for (size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] < 0x20) return false;
  return true;
}

void AppendValue(std::string* out, const Value& value) {
  static const char kHex[] = "0123456789abcdef";
  if (value.name.empty())
    out->push_back('@');
  else
    AppendQuoted(out, value.name);
  out->push_back('=');
  if (value.type == REG_SZ && WritableAsQuoted(value.data)) {
    AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                       value.data.size() - 1));
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    const DWORD v = base::bytes::GetU32LE(value.data.data());
    out->append("dword:");
    for (int shift = 28; shift >= 0; shift -= 4) out->push_back(kHex[(v >> shift) & 0xF]);
  } else {
    if (value.type == REG_BINARY) {
      out->append("hex:");
    } else {
      out->append("hex(");
      char digits[9];
      std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(value.type));
      out->append(digits);
      out->append("):");
    }
    for (size_t i = 0; i < value.data.size(); ++i) {
      if (i) out->push_back(',');
      out->push_back(kHex[value.data[i] >> 4]);
      out->push_back(kHex[value.data[i] & 0xF]);
    }
  }
  out->push_back('\n');
}

// Every key before its subkeys, the subkeys in name order; the root's section only when it holds
// values. Walked with a list of our own rather than by recursion, however deep the keys lie.
std::string FormatHive(const char* hiveName, const Key& root) {
  std::string out = "REGEDIT4\n\n";
  struct Pending {
    std::string path;
    const Key* key;
  };
  std::vector<Pending> pending{{hiveName, &root}};
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    if (next.key != &root || !next.key->values.empty()) {
      out.append("[" + next.path + "]\n");
      for (const Value& value : next.key->values) AppendValue(&out, value);
      out.push_back('\n');
    }
    for (auto it = next.key->subkeys.rbegin(); it != next.key->subkeys.rend(); ++it) {
      pending.push_back({next.path + "\\" + it->first, it->second.get()});
    }
  }
  return out;
}

// ---- The hive files ----

std::string RegistryFolder() { return win::PrefixPath() + "/registry"; }
std::string HivePath(int hive) { return RegistryFolder() + "/" + kHiveNames[hive] + ".reg"; }
std::string LockPath(int hive) { return RegistryFolder() + "/" + kHiveNames[hive] + ".lock"; }
std::string TemporaryPath(int hive) { return HivePath(hive) + ".tmp"; }

// Why the file at `path` may not be used by the registry: a symbolic link leads wherever it
// points, off the machine too, and a file with other names (hard links) changes under all of
// them. Empty when it may (or is not there).
std::string LinkAt(const std::string& path, bool folder) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "";
  if (S_ISLNK(status.st_mode)) return path + " is a symbolic link to another place";
  if (!folder && S_ISREG(status.st_mode) && status.st_nlink > 1) {
    return path + " is a file with other names (hard links), which would change with it";
  }
  return "";
}

// The first link among the names the registry reads and writes for `hive`: its folder, the hive
// file, its lock and its temporary file.
std::string LinkOfHive(int hive) {
  for (const auto& [path, folder] : {std::pair{RegistryFolder(), true}, std::pair{HivePath(hive), false},
                                     std::pair{LockPath(hive), false}, std::pair{TemporaryPath(hive), false}}) {
    if (std::string link = LinkAt(path, folder); !link.empty()) return link;
  }
  return "";
}

// A missing hive file is an empty hive. The folder or the hive being a link is refused: what it
// points to is no hive of this machine's.
DWORD ReadHive(int hive, Key* root) {
  if (!LinkAt(RegistryFolder(), true).empty()) return ERROR_ACCESS_DENIED;
  const int fd = ::open(HivePath(hive).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ELOOP) return ERROR_ACCESS_DENIED;
    return errno == ENOENT ? ERROR_SUCCESS : win::ErrorFromErrno(errno, ERROR_READ_FAULT);
  }
  std::string text;
  char buffer[8192];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return win::ErrorFromErrno(error, ERROR_READ_FAULT);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ParseHive(text, kHiveNames[hive], root) ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
}

DWORD WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
    done += static_cast<size_t>(n);
  }
  return ::fsync(fd) == 0 ? ERROR_SUCCESS : win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
}

DWORD WriteHive(int hive, const Key& root) {
  const std::string path = HivePath(hive);
  const std::string temporary = TemporaryPath(hive);
  // The text is made before the temporary file, so that nothing is left behind should making it
  // fail.
  const std::string text = FormatHive(kHiveNames[hive], root);
  // What a writer that was ended left here is taken away, never opened: made anew, the file can
  // be no link and no other file's name.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
  DWORD result = WriteAll(fd, text);
  if (::close(fd) != 0 && result == ERROR_SUCCESS) result = win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
  if (result == ERROR_SUCCESS && ::rename(temporary.c_str(), path.c_str()) != 0)
    result = win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
  if (result != ERROR_SUCCESS) ::unlink(temporary.c_str());
  return result;
}

// Runs change(root, &changed) on the hive under its exclusive lock and writes the hive back when
// the change succeeded and changed something.
// Nothing is made or written through a link planted at one of the hive's names (LinkOfHive):
// the change is refused with ERROR_ACCESS_DENIED, as the file calls refuse theirs.
DWORD ModifyHive(int hive, const std::function<DWORD(Key*, bool*)>& change) {
  if (!LinkOfHive(hive).empty()) return ERROR_ACCESS_DENIED;
  std::error_code ec;
  std::filesystem::create_directories(RegistryFolder(), ec);
  if (ec) return win::ErrorFromErrno(ec.value(), ERROR_WRITE_FAULT);
  const int lockFd = ::open(LockPath(hive).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (lockFd < 0) return errno == ELOOP ? ERROR_ACCESS_DENIED : win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
  while (::flock(lockFd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int error = errno;
      ::close(lockFd);
      return win::ErrorFromErrno(error, ERROR_WRITE_FAULT);
    }
  }
  // Looked at again under the lock: a link planted meanwhile is refused all the same.
  if (!LinkOfHive(hive).empty()) {
    ::close(lockFd);
    return ERROR_ACCESS_DENIED;
  }
  Key root;
  DWORD result = ReadHive(hive, &root);
  bool changed = false;
  if (result == ERROR_SUCCESS) result = change(&root, &changed);
  if (result == ERROR_SUCCESS && changed) result = WriteHive(hive, root);
  ::close(lockFd);  // releases the lock
  return result;
}

std::vector<std::string> Joined(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

const char* ValueName(const char* name) { return name ? name : ""; }

}  // namespace

namespace win {

std::string RegistryLinkProblem() {
  for (int hive = 0; hive < static_cast<int>(std::size(kHiveNames)); ++hive) {
    if (std::string link = LinkOfHive(hive); !link.empty()) return "The registry's file " + link + ".";
  }
  return "";
}

LONG QueryDword(HKEY key, const char* name, DWORD* value, DWORD* type) {
  BYTE bytes[4] = {};
  DWORD size = sizeof bytes;
  DWORD kind = REG_NONE;
  const LONG result = RegQueryValueExA(key, name, nullptr, &kind, bytes, &size);
  if (type) *type = kind;
  if (result != ERROR_SUCCESS) return result;
  if (size != sizeof bytes) return ERROR_INVALID_DATA;
  *value = base::bytes::GetU32LE(bytes);
  return ERROR_SUCCESS;
}

std::optional<DWORD> ReadDword(HKEY key, const char* name) {
  DWORD value = 0;
  DWORD type = REG_NONE;
  if (QueryDword(key, name, &value, &type) != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return value;
}

LONG SetDword(HKEY key, const char* name, DWORD value) {
  BYTE bytes[4];
  base::bytes::PutU32LE(bytes, value);
  return RegSetValueExA(key, name, 0, REG_DWORD, bytes, sizeof bytes);
}

}  // namespace win

HKEY const HKEY_CLASSES_ROOT = &g_classesRoot;
HKEY const HKEY_CURRENT_USER = &g_currentUser;
HKEY const HKEY_LOCAL_MACHINE = &g_localMachine;

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD /*options*/, REGSAM desired, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY__* base = Resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names;
  if (DWORD error = SplitKeyPath(subKey, &names)) return static_cast<LONG>(error);
  Key root;
  if (DWORD error = ReadHive(base->hive, &root)) return static_cast<LONG>(error);
  Key* from = root.Descend(base->path);
  if (!from) return ERROR_KEY_DELETED;
  if (!from->Descend(names)) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(base->hive, Joined(base->path, names), desired);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD /*reserved*/, char* /*keyClass*/,
                     DWORD /*options*/, REGSAM desired, void* /*security*/, HKEY* result,
                     DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY__* base = Resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names;
  if (DWORD error = SplitKeyPath(subKey, &names)) return static_cast<LONG>(error);
  if (base->path.size() + names.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  bool created = false;
  const DWORD error = ModifyHive(base->hive, [&](Key* root, bool* changed) -> DWORD {
    Key* at = root->Descend(base->path);
    if (!at) return ERROR_KEY_DELETED;
    for (const std::string& name : names) {
      auto& slot = at->subkeys[name];
      if (!slot) {
        if (!(base->access & KEY_CREATE_SUB_KEY)) {
          at->subkeys.erase(name);
          return ERROR_ACCESS_DENIED;
        }
        // The keys one call makes are one change of the hive, and one step.
        if (!created && win::TakeFileStepFault(win::kRegistryWriteStep) != win::FileFault::kNone) {
          at->subkeys.erase(name);
          return ERROR_WRITE_FAULT;
        }
        slot = std::make_unique<Key>();
        created = *changed = true;
      }
      at = slot.get();
    }
    return ERROR_SUCCESS;
  });
  if (error) return static_cast<LONG>(error);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(base->hive, Joined(base->path, names), desired);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  HKEY__* handle = Resolve(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  if (!(handle->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Key root;
  if (DWORD error = ReadHive(handle->hive, &root)) return static_cast<LONG>(error);
  Key* at = root.Descend(handle->path);
  if (!at) return ERROR_KEY_DELETED;
  const Value* value = at->FindValue(ValueName(valueName));
  if (!value) return ERROR_FILE_NOT_FOUND;
  if (type) *type = value->type;
  const auto size = static_cast<DWORD>(value->data.size());
  if (!dataSize) return ERROR_SUCCESS;
  if (data && *dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (data && size) std::memcpy(data, value->data.data(), size);
  *dataSize = size;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD /*reserved*/, DWORD type,
                    const BYTE* data, DWORD dataSize) {
  HKEY__* handle = Resolve(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  const std::string name = ValueName(valueName);
  if ((!data && dataSize) || HasControlCharacter(name)) return ERROR_INVALID_PARAMETER;
  if (!(handle->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<BYTE> bytes(data, data + dataSize);
  return static_cast<LONG>(ModifyHive(handle->hive, [&](Key* root, bool* changed) -> DWORD {
    Key* at = root->Descend(handle->path);
    if (!at) return ERROR_KEY_DELETED;
    Value* old = at->FindValue(name);
    if (old && old->type == type && old->data == bytes) return ERROR_SUCCESS;
    if (win::TakeFileStepFault(win::kRegistryWriteStep) != win::FileFault::kNone) return ERROR_WRITE_FAULT;
    if (old) {
      old->type = type;
      old->data = std::move(bytes);
    } else {
      at->values.push_back(Value{name, type, std::move(bytes)});
    }
    *changed = true;
    return ERROR_SUCCESS;
  }));
}

LONG RegDeleteValueA(HKEY key, const char* valueName) {
  HKEY__* handle = Resolve(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!(handle->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  const std::string name = ValueName(valueName);
  return static_cast<LONG>(ModifyHive(handle->hive, [&](Key* root, bool* changed) -> DWORD {
    Key* at = root->Descend(handle->path);
    if (!at) return ERROR_KEY_DELETED;
    for (auto it = at->values.begin(); it != at->values.end(); ++it) {
      if (SameName(it->name, name)) {
        if (win::TakeFileStepFault(win::kDeleteStep) != win::FileFault::kNone) return ERROR_ACCESS_DENIED;
        at->values.erase(it);
        *changed = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  }));
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
  HKEY__* base = Resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names;
  if (DWORD error = SplitKeyPath(subKey, &names)) return static_cast<LONG>(error);
  const std::vector<std::string> path = Joined(base->path, names);
  if (path.empty()) return ERROR_ACCESS_DENIED;
  return static_cast<LONG>(ModifyHive(base->hive, [&](Key* root, bool* changed) -> DWORD {
    if (!root->Descend(base->path)) return ERROR_KEY_DELETED;
    Key* parent = root->Descend(std::vector<std::string>(path.begin(), path.end() - 1));
    Key* target = parent ? parent->FindSubkey(path.back()) : nullptr;
    if (!target) return ERROR_FILE_NOT_FOUND;
    if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
    if (win::TakeFileStepFault(win::kDeleteStep) != win::FileFault::kNone) return ERROR_ACCESS_DENIED;
    parent->subkeys.erase(path.back());
    *changed = true;
    return ERROR_SUCCESS;
  }));
}

LONG RegDeleteTreeA(HKEY key, const char* subKey) {
  HKEY__* base = Resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names;
  if (DWORD error = SplitKeyPath(subKey, &names)) return static_cast<LONG>(error);
  const std::vector<std::string> path = Joined(base->path, names);
  if (path.empty()) return ERROR_ACCESS_DENIED;
  return static_cast<LONG>(ModifyHive(base->hive, [&](Key* root, bool* changed) -> DWORD {
    Key* from = root->Descend(base->path);
    if (!from) return ERROR_KEY_DELETED;
    Key* target = from->Descend(names);
    if (!target) return ERROR_FILE_NOT_FOUND;
    if (names.empty()) {
      // The key itself stays, emptied.
      if (target->subkeys.empty() && target->values.empty()) return ERROR_SUCCESS;
      if (win::TakeFileStepFault(win::kDeleteStep) != win::FileFault::kNone) return ERROR_ACCESS_DENIED;
      target->subkeys.clear();
      target->values.clear();
    } else {
      if (win::TakeFileStepFault(win::kDeleteStep) != win::FileFault::kNone) return ERROR_ACCESS_DENIED;
      root->Descend(std::vector<std::string>(path.begin(), path.end() - 1))->subkeys.erase(path.back());
    }
    *changed = true;
    return ERROR_SUCCESS;
  }));
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* /*keyClass*/,
                   DWORD* classSize, void* /*lastWriteTime*/) {
  HKEY__* handle = Resolve(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (reserved || !name || !nameSize) return ERROR_INVALID_PARAMETER;
  if (!(handle->access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  Key root;
  if (DWORD error = ReadHive(handle->hive, &root)) return static_cast<LONG>(error);
  Key* at = root.Descend(handle->path);
  if (!at) return ERROR_KEY_DELETED;
  if (index >= at->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  const std::string& found = std::next(at->subkeys.begin(), index)->first;
  if (*nameSize <= found.size()) return ERROR_MORE_DATA;
  std::memcpy(name, found.c_str(), found.size() + 1);
  *nameSize = static_cast<DWORD>(found.size());
  if (classSize) *classSize = 0;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (IsPredefined(key)) return ERROR_SUCCESS;
  {
    OpenHandles& table = Handles();
    std::lock_guard lock(table.mutex);
    if (!table.handles.erase(key)) return ERROR_INVALID_HANDLE;
  }
  delete key;
  return ERROR_SUCCESS;
}
