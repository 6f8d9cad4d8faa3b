// The changes an installation makes on the PC, each writing its install log line (InstallLog.h)
// when asked to: copying a file by copy mode and time stamp, shared-file counts, a rename at the
// next start of Windows, folder chains, shortcuts and the registration entry points of libraries.
//
// Failures are answered to the caller without a message, but for one: a shared file that can be
// neither replaced nor scheduled to be replaced shows "Unable to copy a system file". The reboot
// flag, set when a file waits for the next start of Windows, lives for the whole process.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/com/Com.h"
#include "platform/win/WinTypes.h"

// Answers whether the newer file at `target` may be replaced by an older one (copy mode 3).
using ReplaceQuestion = std::function<bool(const std::string& target)>;

// Copies `source` over `target` as `mode` says (0 never; 1 when the target is missing or older;
// 2 always; 3 as 1, and when the target is newer only if `ask` agrees). A file's time is its
// last-write time, else its last-access time, else its creation time. Whatever its time, a target
// that holds the package's first bytes and no more (a copy that did not finish) is replaced, and
// so is one of the package's time whose bytes differ from it; one that holds the package's bytes
// is not copied again, and with `log` is logged as copied all the same (but for a shared file),
// since it is this installation's too. A copy is made beside the target and renamed over it only
// once whole (win::CopyFileWhole), so the target keeps its file until then. With `shared`, the
// target's count under SharedDLLs is kept: an existing target without a count first counts 1, and
// every installation, copying or not, adds 1 (logged as "ModifyShared: "). A copied file loses its
// read-only attribute and is logged as "CopyFile: " with `log` (a new file, and its count, just
// before it is copied). A shared file that cannot be
// replaced because it is in use (ERROR_SHARING_VIOLATION) is copied beside it as "<short name without extension>.new" and scheduled to
// replace it at the next start of Windows (the reboot flag is set; no log line, no count change).
// False when the source cannot be found, writing the target would reach more than its name (a
// symbolic link on its way or there, or a file with other names: win::WritesThroughLink), the
// mode is unknown, or the copy fails (for a shared file: also its copy beside it or the schedule,
// after the message), or a shared file's count cannot be stored while the SharedDLLs key is there
// (a new file is then not copied; the last error says why).
[[nodiscard]] bool CopyFileByTime(const std::string& source, const std::string& target, int mode,
                                  const ReplaceQuestion& ask, bool shared, bool log);

// The count of a file under SharedDLLs, when there is one (a four-byte REG_DWORD).
std::optional<std::uint32_t> SharedCount(const std::string& path);
// An existing file without a count gets the count 1: an installation already there counts once.
// False, with the last error, when that count cannot be stored (no SharedDLLs key is no failure).
[[nodiscard]] bool PreCount(const std::string& path);
// Adds `change` to the count (a missing count is 0). A result of 0 or less is deleted with
// `deleteAtZero`, else stored as 0; a change to be stored is logged as "ModifyShared: path|change"
// with `log`, just before it is stored. False, with the last error, when the SharedDLLs key is
// missing (counts are not kept then) or the value cannot be written or deleted.
bool ChangeShared(const std::string& path, int change, bool deleteAtZero, bool log);

inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
// Adds "newName=existing" to the [rename] section of WinInit.ini in the Windows folder, which
// Windows carries out at its next start. Only MOVEFILE_DELAY_UNTIL_REBOOT is accepted (else
// ERROR_INVALID_PARAMETER, nothing written). False when the file cannot be read and written whole.
[[nodiscard]] bool ScheduleRename(const std::string& existing, const std::string& newName, DWORD flags);

// Whether a file waits for the next start of Windows; Reset is for a new installation run.
bool RebootRequired();
void ResetRebootRequired();

// Why writing the file at `path` would reach more than its name, as the end of a sentence that
// names the link when it is a level on the way; empty when it would not.
std::string LinkProblem(const std::string& path);

// Creates the folder and every missing folder on its way, the outermost first, logging each one
// as "CreateFolder: " with `log` just before it is created; *created (when given) counts them. An existing folder
// succeeds at once. False when a level cannot be created, or the path passes through a symbolic
// link (which would lead elsewhere); the levels made stay.
[[nodiscard]] bool CreateFolderChain(const std::string& path, bool log, int* created = nullptr);
// Why CreateFolderChain could not make `path`, as a sentence for the user: a level that is a file,
// that is a link to another place, whose name holds characters a folder cannot hold, or that the
// system refused (with its reason). Only the reason is looked for; a level made to learn it goes.
std::string FolderChainProblem(const std::string& path);
// Logs the last `count` levels of the path as "CreateFolder: ", the outermost first: the levels a
// chain created before logging was wanted.
void LogFolderChain(const std::string& path, int count);

// A shortcut `linkName` in `folder` to `target`, with the target's first icon, logged as
// "CreateShortcut: " with the shortcut's path once saved. False, with the last error, leaves no
// line and a shortcut that was there as it was; so does a folder or shortcut that is a link, or a
// shortcut with other names (ERROR_ACCESS_DENIED).
bool CreateShortcut(const std::string& target, const std::string& linkName, const std::string& folder);

// Loads the library, calls its DllRegisterServer (DllUnregisterServer) and frees it. True when the
// entry point exists and answers a result that is not negative, and for an unregistration also
// when it answers that its keys are not there (0x80070002): an uninstall run again after one that
// was cut short finds the library unregistered already. A library that does not load (one cut
// short among them) or lacks the entry point is false.
// `answered`, when given, is what the entry point answered, or HRESULT_FROM_WIN32 of
// ERROR_MOD_NOT_FOUND (ERROR_PROC_NOT_FOUND) for a library that did not load (lacks the entry).
bool RegisterServer(const std::string& path, HRESULT* answered = nullptr);
// What a server answers when a key it needs, or would remove, is not there.
inline constexpr HRESULT kServerKeyNotFound = static_cast<HRESULT>(0x80070002u);
// Takes back a library's registration as a COM server, whether or not the library can still be
// loaded: first the keys the registry itself ties to it (RemoveServerKeys), then, when the library
// is there, its DllUnregisterServer for whatever else it registered. True when the keys are gone
// and the library is gone too, or its entry point answered a result that is not negative or that
// its keys are not there (0x80070002). False, with `why` the end of a sentence, when a key
// cannot be removed, or the library is there but does not load, lacks the entry point or answers
// another failure. `unaskable` (when given) tells whether it failed only because the library, its
// keys gone, does not load or lacks the entry point: nothing can ask it for what else it registered.
bool UnregisterServer(const std::string& path, std::string* why = nullptr, bool* unaskable = nullptr);
// Removes what the registry ties to the library at `path`: every class under
// HKEY_CLASSES_ROOT\CLSID whose InprocServer32 names it, every ProgID whose CLSID names such a
// class, and every device sync object type (platform/ce/Repl.h) whose Store names such a ProgID,
// each with its subkeys in one step and the classes last, so that a run ended between two steps
// leaves the class that leads the next run to the rest. False, with `why` naming the key and the
// reason, when one cannot be read or removed.
bool RemoveServerKeys(const std::string& path, std::string* why = nullptr);
// What a server's answer means, as the end of a sentence: a failure of the system's passed on
// (0x8007xxxx) as its code and the system's sentence, any other as its code.
std::string ServerAnswer(HRESULT answered);
