// The engine's run context: the storage context every database of this run goes through, the
// application folder on the handheld's expansion card, the card's volume reference and the
// built-in expression function table. The desktop program keeps one environment for its whole
// run; every database handle bound to it must be gone before it is released.
//
// The environment owns the storage context when its constructor created it, and the function
// table. A failed storage start-up is shown in a message box and leaves the environment usable
// only for what needs no storage.
#pragma once

#include <cstdint>

#include "engine/NoxTypes.h"

class CZpoContext;
struct NOX_FUNCENTRY;  // a slot of the built-in function table

// Told the text of each insert and update statement that a database bound to the environment runs
// from its text (CNoxTable::ExecuteInsert and ExecuteUpdate), as the statement starts, whether or
// not it then succeeds. It must not run statements itself.
class CNoxStatementWatch {
 public:
  virtual void StatementStarts(const char* statement) = 0;

 protected:
  ~CNoxStatementWatch() = default;
};

class CNoxEnvironment {
 public:
  CNoxEnvironment(const char* appName, std::uint32_t creator, bool createContext);
  ~CNoxEnvironment();
  CNoxEnvironment(const CNoxEnvironment&) = delete;
  CNoxEnvironment& operator=(const CNoxEnvironment&) = delete;

  // Registers the built-in functions; 1100 when the creator value is 0.
  [[nodiscard]] NOX_ERR InitFunctions();
  // Frees the function table and the owned storage context, and forgets both.
  void Release();
  // Makes sure "/PALM", "/PALM/Programs" and the application folder exist on the expansion card
  // and keeps the card's volume; 1 when they do, 0 when there is no card (always, outside the
  // conduit's build). The conduit calls it once per HotSync.
  int CreateCardFolders();
  // The watch of the statements run from text (none at first); answers the one it replaces. The
  // watch must outlive its time here.
  CNoxStatementWatch* WatchStatements(CNoxStatementWatch* watch);
  CNoxStatementWatch* GetStatementWatch() const { return statementWatch_; }

  CZpoContext* GetContext() const { return context_; }
  // Why the last open of a database file of this run was refused for a rollback journal beside it
  // that does not lead back to the file (naming both); "" after any other answer, and null
  // without a storage context.
  const char* GetOpenRefusal() const;
  const char* GetAppFolder() const { return appFolder_; }
  std::uint16_t GetCardVolume() const { return cardVolume_; }
  NOX_FUNCENTRY* GetFunctionTable() const { return functionTable_; }
  bool IsReady() const { return ready_; }

 private:
  NOX_FUNCENTRY* functionTable_ = nullptr;
  std::uint16_t cardVolume_ = 0;
  std::uint32_t creator_ = 0;
  char appFolder_[128] = {};
  CZpoContext* context_ = nullptr;
  bool ready_ = false;
  bool ownsContext_ = false;
  CNoxStatementWatch* statementWatch_ = nullptr;
};
