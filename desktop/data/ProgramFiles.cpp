#include "desktop/data/ProgramFiles.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/NoxTypes.h"
#include "engine/NoxValue.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"

namespace {

// The largest year whose dates fit 32 bits.
constexpr long long kLastYear = 429495;

// Days since 1970-01-01 of a proleptic Gregorian date whose month is 1 to 12: the calendar in
// 400-year eras of 146,097 days, each year counted from March so that a leap day ends it.
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

struct Civil {
  long long year;
  unsigned month;
  unsigned day;
};

Civil CivilFromDays(long long days) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shifted = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
  return {static_cast<long long>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

// The day number of a yyyymmdd date. A month of 0 or above 12 moves into the neighbouring
// years, and a day of 0 or beyond the month's end into the neighbouring months, as the C
// library's calendar normalisation does.
long long DayNumber(DWORD date) {
  long long year = date / 10000;
  const long long monthIndex = static_cast<long long>(date % 10000 / 100) - 1;  // -1 to 98
  year += monthIndex >= 0 ? monthIndex / 12 : -1;
  const unsigned month = static_cast<unsigned>(monthIndex >= 0 ? monthIndex % 12 : 11) + 1;
  return DaysFromCivil(year, month, 1) + static_cast<long long>(date % 100) - 1;
}

}  // namespace

// --- Database files ------------------------------------------------------------------------------

std::string DailyDatabaseName(WORD programId) { return kDailyDatabasePrefix + std::to_string(programId); }

namespace {

// The name without a final ".wde".
std::string_view BaseName(std::string_view name) {
  const std::string_view extension = kDatabaseExtension;
  if (name.size() > extension.size() && name.substr(name.size() - extension.size()) == extension) {
    name.remove_suffix(extension.size());
  }
  return name;
}

}  // namespace

bool ParseDailyDatabaseName(const std::string& name, WORD* planId) {
  const std::string_view prefix = kDailyDatabasePrefix;
  const std::string_view base = BaseName(name);
  if (base.size() <= prefix.size() || base.substr(0, prefix.size()) != prefix) return false;
  const std::string_view digits = base.substr(prefix.size());
  // "0" is plan 0's; any other leading zero would give one plan two names.
  if (digits.size() > 5 || (digits.size() > 1 && digits[0] == '0')) return false;
  unsigned long id = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    id = id * 10 + static_cast<unsigned long>(c - '0');
  }
  if (id > 0xFFFF) return false;
  if (planId) *planId = static_cast<WORD>(id);
  return true;
}

bool IsStaleDailyDatabaseName(const std::string& name, const std::vector<WORD>& plans) {
  WORD plan = 0;
  if (!ParseDailyDatabaseName(name, &plan) || plan == 0) return false;
  return std::find(plans.begin(), plans.end(), plan) == plans.end();
}

bool IsProductDatabaseName(const std::string& name) {
  const std::string_view base = BaseName(name);
  for (const char* fixed : {kFoodDatabaseName, kExerciseDatabaseName, kUserDatabaseName}) {
    if (base == fixed) return true;
  }
  return ParseDailyDatabaseName(name, nullptr);
}

const NOX_DBSIZES& DatabaseCreationSizes(const std::string& name) {
  if (ParseDailyDatabaseName(name, nullptr)) return kDailyDatabaseSizes;
  if (BaseName(name) == kUserDatabaseName) return kUserDatabaseSizes;
  return NOX_DEFAULT_SIZES;
}

std::string DatabaseFilePath(const char* folder, const std::string& name) {
  return std::string(folder ? folder : "") + "\\" + name + kDatabaseExtension;
}

SmallFileRead ReadSmallFile(const std::string& path, std::size_t largest, std::string* text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? SmallFileRead::kNone : SmallFileRead::kFailed;
  }
  const DWORD size = GetFileSize(file, nullptr);
  SmallFileRead read = SmallFileRead::kFailed;
  if (size != INVALID_FILE_SIZE && size > largest) {
    read = SmallFileRead::kTooLarge;
  } else if (size != INVALID_FILE_SIZE) {
    text->resize(size);
    DWORD got = 0;
    if (ReadFile(file, text->data(), size, &got, nullptr) && got == size) read = SmallFileRead::kRead;
  }
  const DWORD code = GetLastError();
  // A handle opened only for reading has nothing to lose at its close.
  (void)CloseHandle(file);
  SetLastError(code);
  return read;
}

bool FileExists(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return true;
  }
  // A file that another open holds without sharing is there all the same.
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool CopyFileWhole(const std::string& source, const std::string& target) {
  const std::string partial = target + kPartialSuffix;
  if (!CopyFileA(source.c_str(), partial.c_str(), TRUE)) return false;
  if (MoveFileExA(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD code = GetLastError();
  // The rename's error is the one the caller reports; a partial copy that stays is only a
  // stray file beside the target, which the caller's next copy refuses to write over.
  (void)DeleteFileA(partial.c_str());
  SetLastError(code);
  return false;
}

std::string CopyInTheWayNote(const std::string& name) {
  return GetLastError() == ERROR_FILE_EXISTS ? " (" + name + kPartialSuffix + " is in the way)" : "";
}

std::vector<std::string> DatabaseFileSet(const char* dataFolder) {
  std::vector<std::string> files;
  for (const char* name : {kFoodDatabaseName, kExerciseDatabaseName, kUserDatabaseName}) {
    files.push_back(std::string(name) + kDatabaseExtension);
  }
  const std::string pattern = DatabaseFilePath(dataFolder, std::string(kDailyDatabasePrefix) + "*");
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.emplace_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return files;
}

// --- Dates ---------------------------------------------------------------------------------------

DWORD DateOf(const SYSTEMTIME& time) {
  return static_cast<DWORD>(time.wYear) * 10000 + static_cast<DWORD>(time.wMonth) * 100 + time.wDay;
}

DWORD LocalDateNumber() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return DateOf(now);
}

SYSTEMTIME SystemTimeOfDate(DWORD date) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(date / 10000);
  t.wMonth = static_cast<WORD>(date % 10000 / 100);
  t.wDay = static_cast<WORD>(date % 100);
  return t;
}

long DayDifference(DWORD firstDate, DWORD secondDate) {
  return static_cast<long>(DayNumber(secondDate) - DayNumber(firstDate));
}

long DaysBetween(DWORD firstDate, DWORD secondDate) {
  // Counted from the first day's start to one hour into the second day and cut towards zero, so
  // that the day before still counts 1.
  const long difference = DayDifference(firstDate, secondDate);
  return difference >= 0 ? difference + 1 : difference + 2;
}

WORD WeekdayOf(DWORD date) {
  // 1970-01-01 was a Thursday.
  const long long weekday = (DayNumber(date) + 4) % 7;
  return static_cast<WORD>(weekday < 0 ? weekday + 7 : weekday);
}

bool AddDays(DWORD& date, long days) {
  const Civil moved = CivilFromDays(DayNumber(date) + days);
  if (moved.year < 0 || moved.year > kLastYear) return false;
  date = static_cast<DWORD>(moved.year * 10000 + moved.month * 100 + moved.day);
  return true;
}

bool BackupIsDue(DWORD lastBackup, DWORD today) {
  return lastBackup == 0 || DayDifference(lastBackup, today) >= 1;
}

// --- Numbers as the user types and sees them ----------------------------------------------------

namespace {

// The engine's readers drop every comma, so that a decimal comma ("1,5") would read as ten or a
// hundred times the number meant. A typed comma is taken only where it stands between whole groups
// of three digits before the point ("1,500", "12,345.5"); anywhere else the text is no number.
bool CommasGroupThousands(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '-' || *p == '+') ++p;
  if (std::strchr(p, ',') == nullptr) return true;
  int group = 0;  // digits since the last comma, or since the start
  bool grouped = false;
  for (; (*p >= '0' && *p <= '9') || *p == ','; ++p) {
    if (*p != ',') {
      ++group;
      continue;
    }
    if (group == 0 || group > 3 || (grouped && group != 3)) return false;
    grouped = true;
    group = 0;
  }
  return group == 3 && std::strchr(p, ',') == nullptr;
}

}  // namespace

bool ParseNumberText(const char* text, double* value) {
  if (!CommasGroupThousands(text)) return false;
  bool error = false;
  *value = NoxStrToDouble(text, &error);
  return !error;
}

bool ParseWholeNumberText(const char* text, long* value) {
  if (!CommasGroupThousands(text)) return false;
  bool error = false;
  const std::int32_t number = NoxStrToInt32(text, &error);
  // The engine's reader hands a positive number past the signed range back as its 32 bits.
  if (error || (number < 0 && std::strchr(text, '-') == nullptr)) return false;
  *value = number;
  return true;
}

std::string NumberAsText(double value, int decimals) {
  char text[NOX_NUMBER_TEXT_SIZE];
  NoxDoubleToStr(text, value, decimals);
  return text;
}

// --- Plans ---------------------------------------------------------------------------------------

void ApplyPlanDefaults(ProgramRec& plan) {
  if (plan.DefaultCaloriesLevel == 0) plan.DefaultCaloriesLevel = kDefaultCaloriesLevel;
}

bool PlanLengthAllowed(const ProgramRec& plan) { return DaysBetween(plan.StartDate, plan.EndDate) < kPlanDayLimit; }
