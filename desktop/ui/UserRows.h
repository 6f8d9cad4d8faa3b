// The users and plans that the pages and dialogs list: a whole list into a drop-down with the
// current one chosen.
#pragma once

#include "desktop/data/UserDB.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Wnd.h"

// Fills `box` with every user's name and selects the user `userId` (the first user when none has
// that id), read into `user`. False, with the box left empty, when there is no user or the users
// cannot be read.
bool ListUsersChoosing(CWnd& wnd, CComboBox& box, WORD userId, UserProfileRec& user);
// The same over the plans of user `userId`, choosing plan `programId`.
bool ListPlansChoosing(CWnd& wnd, CComboBox& box, WORD userId, WORD programId, ProgramRec& plan);
