// The meaning of each result code as a sentence, and the statement frame that gives every failure
// a text: a function that fails without writing one of its own leaves the handle's text as it was,
// which would show an earlier failure's text, or none, beside the code.
#pragma once

#include "engine/Nox.h"

// The meaning of `code` as a sentence ("" for success).
const char* NoxResultText(NOX_ERR code);

// Runs `call` as one statement on `db`: the handle's text is cleared first, and a failure that
// wrote no text then carries its code's meaning.
template <typename Call>
[[nodiscard]] NOX_ERR NoxReported(NOX_DB* db, Call call) {
  if (db) db->errorText[0] = '\0';
  NoxClearSystemError(db);
  const NOX_ERR err = call();
  if (err != NOX_OK && db && db->errorText[0] == '\0') NoxSetError(db, "%s", NoxResultText(err));
  return err;
}
