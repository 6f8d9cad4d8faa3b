// The daily summary dialog (every value of a day's summary, read only) and the daily journal
// dialog (a day's journal text, stored on OK).
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_DAILY_SUMMARY = 192;
inline constexpr UINT IDD_DAILY_JOURNAL = 191;

class HOPENdAILYSUMY : public CDialog {
 public:
  HOPENdAILYSUMY() : CDialog(IDD_DAILY_SUMMARY, nullptr) {}
  static DialogTemplate Template();
};

class HOPENDAILYJOURNAL : public CDialog {
 public:
  HOPENDAILYJOURNAL() : CDialog(IDD_DAILY_JOURNAL, nullptr) {}
  static DialogTemplate Template();
};
