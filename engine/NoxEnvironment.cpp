/*
 * Puts together the application folder path, starts a storage context on request and fills the
 * function table, all in the constructor; Release undoes the last two.
 */
#include "engine/NoxEnvironment.h"

#include <cstdio>
#include <cstring>

#include "engine/NoxCard.h"
#include "engine/sql/NoxFunctions.h"
#include "engine/storage/ZpoContext.h"
#include "platform/win/WinMessageBox.h"

namespace {
constexpr const char* kProgramsFolder = "/PALM/Programs";
}

CNoxEnvironment::CNoxEnvironment(const char* appName, std::uint32_t creator, bool createContext)
    : creator_(creator) {
  const char* name = appName ? appName : "";
  const std::size_t length = std::strlen(name);
  // Both "notes" and "notes/" give "/PALM/Programs/notes/", ending in one slash.
  const bool endsInSlash = length > 0 && name[length - 1] == '/';
  // A longer name is cut to what the folder holds; the conduit never builds one that long.
  std::snprintf(appFolder_, sizeof appFolder_, endsInSlash ? "%s/%s" : "%s/%s/", kProgramsFolder, name);

  if (createContext) {
    context_ = new CZpoContext();
    if (context_->zpoInitialize() != ZPO_ERR_NONE) {
      MessageBoxA(nullptr, "Zpo Initialize Error!", "Errors", MB_OK);
    }
    // Set even after a failed start-up, so Release still deletes the context.
    ownsContext_ = true;
  }
  // Tells only whether the function table was filled; a failed storage start-up does not show
  // here.
  ready_ = InitFunctions() == NOX_OK;
}

CNoxEnvironment::~CNoxEnvironment() { Release(); }

NOX_ERR CNoxEnvironment::InitFunctions() {
  if (creator_ == 0) return NOX_ERR_PARAM;
  return InitFunctionTable(&functionTable_);
}

// The destructor runs this again after an explicit call, so the pointers and the ownership flag
// are cleared to prevent a second delete.
void CNoxEnvironment::Release() {
  FreeFunctionTable(functionTable_);
  functionTable_ = nullptr;
  if (ownsContext_) delete context_;
  context_ = nullptr;
  ownsContext_ = false;
}

const char* CNoxEnvironment::GetOpenRefusal() const { return context_ ? context_->zpoGetOpenRefusal() : nullptr; }

// Returning the earlier watch lets a caller put it back afterwards.
CNoxStatementWatch* CNoxEnvironment::WatchStatements(CNoxStatementWatch* watch) {
  CNoxStatementWatch* const replaced = statementWatch_;
  statementWatch_ = watch;
  return replaced;
}

int CNoxEnvironment::CreateCardFolders() { return NoxMakeCardFolders(appFolder_, &cardVolume_); }
