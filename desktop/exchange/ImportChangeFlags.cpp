#include "desktop/exchange/ImportChangeFlags.h"

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/sync/TableMerge.h"
#include "engine/Nox.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxValue.h"

namespace {

constexpr char kDatabaseType[] = "DATA";

struct DescDeleter {
  void operator()(NOX_TBLDESC* desc) const { (void)NoxFreeTableDesc(desc); }  // only gives memory back
};
using DescPtr = std::unique_ptr<NOX_TBLDESC, DescDeleter>;

DescPtr Describe(CNoxDatabase& db, const std::string& table) {
  NOX_TBLDESC* desc = nullptr;
  if (NoxDescribeTable(db.GetHandle(), table.c_str(), &desc) != NOX_OK) {
    if (desc) (void)NoxFreeTableDesc(desc);
    return nullptr;
  }
  return DescPtr(desc);
}

int FieldNamed(const NOX_TBLDESC& desc, std::string_view name) {
  for (std::size_t i = 0; i < desc.FieldCount(); ++i) {
    if (NoxNamesEqual(desc.fields[i].Name(), name)) return static_cast<int>(i);
  }
  return -1;
}

// Fields whose values a sync carries over; computed and large values it never does.
bool Compared(NOX_TYPE type) {
  return type != NOX_CONDITION && type != NOX_CALCULATE && type != NOX_IMAGE && type != NOX_BLOB && type != NOX_JOIN;
}

// One stored row's values of some of its fields, read from its record whole.
class RowValues {
 public:
  RowValues(CNoxDatabase& db, NOX_TBLDESC* desc) : db_(db), desc_(desc) {}
  ~RowValues() { Clear(); }
  RowValues(const RowValues&) = delete;
  RowValues& operator=(const RowValues&) = delete;

  // False when the record cannot be read whole: such a row pairs with nothing.
  bool Read(std::uint16_t rowID, const std::vector<int>& fields) {
    Clear();
    if (!image_.Load(db_.GetHandle(), rowID)) return false;
    for (const int field : fields) {
      NOX_VALUE& value = values_.emplace_back();
      image_.GetFldValue(desc_, field, &value);
    }
    return true;
  }
  const NOX_VALUE& operator[](std::size_t i) const { return values_[i]; }

 private:
  void Clear() {
    for (NOX_VALUE& value : values_) NoxFreeValueText(&value);
    values_.clear();
  }
  CNoxDatabase& db_;
  NOX_TBLDESC* desc_;
  NoxRcdImage image_;
  std::vector<NOX_VALUE> values_;
};

// A key's values as one text, numbers by their value whatever their width, so that a key the
// round trip widened still finds its row.
std::string KeyText(const RowValues& row, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const NOX_VALUE& v = row[i];
    char number[64];
    if (v.isNull) {
      text += "N;";
      continue;
    }
    switch (v.type) {
      case NOX_CHAR:
      case NOX_VARCHAR:
      case NOX_LIST: text += "T" + std::string(v.v.text ? v.v.text : "") + '\0'; continue;
      case NOX_DATETIME:
        std::snprintf(number, sizeof number, "D%u %u;", unsigned{v.v.dt.date}, unsigned{v.v.dt.time});
        text += number;
        continue;
      case NOX_INT16: std::snprintf(number, sizeof number, "%d;", int{v.v.i16}); break;
      case NOX_UINT16:
      case NOX_BOOLEAN: std::snprintf(number, sizeof number, "%u;", unsigned{v.v.u16}); break;
      case NOX_INT32: std::snprintf(number, sizeof number, "%ld;", long{v.v.i32}); break;
      case NOX_UINT32:
      case NOX_DATE:
      case NOX_TIME: std::snprintf(number, sizeof number, "%lu;", static_cast<unsigned long>(v.v.u32)); break;
      case NOX_FLOAT: std::snprintf(number, sizeof number, "%.17g;", static_cast<double>(v.v.f32)); break;
      case NOX_DOUBLE: std::snprintf(number, sizeof number, "%.17g;", v.v.f64); break;
      case NOX_CURRENCY:
        std::snprintf(number, sizeof number, "%.17g;", static_cast<double>(v.v.currency) / 10000.0);
        break;
      default: std::snprintf(number, sizeof number, "?%d;", int{v.type}); break;
    }
    text += number;
  }
  return text;
}

bool SameValues(const RowValues& live, const RowValues& built, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // The live value's type, which the round trip may have widened, decides; exactly, so that an
    // imported change however small keeps its mark and reaches the peers.
    if (!NoxSameStoredValue(&live[i], &built[i])) return false;
  }
  return true;
}

// Carries the flags of one table; false with a line in *failures when the built side fails.
bool CarryTable(CNoxDatabase& live, CNoxDatabase& built, const std::string& table, ExchangeFailures* failures) {
  const DescPtr liveDesc = Describe(live, table);
  if (!liveDesc) return true;  // a table the live database lacks, or cannot describe: nothing pairs
  const DescPtr builtDesc = Describe(built, table);
  if (!builtDesc) {
    failures->push_back("table " + table + ": " + built.GetErrorText());
    return false;
  }
  // The key fields first, in key order, then every other field both tables have.
  std::vector<int> liveFields;
  std::vector<int> builtFields;
  const std::vector<int> key = NoxKeyFieldsInLevelOrder(builtDesc.get());
  for (const int field : key) {
    const int other = FieldNamed(*liveDesc, builtDesc->fields[field].Name());
    if (other < 0 || liveDesc->fields[other].KeyLevel() == 0) return true;  // keys that do not pair
    builtFields.push_back(field);
    liveFields.push_back(other);
  }
  if (key.empty() || key.size() != NoxKeyFieldsInLevelOrder(liveDesc.get()).size()) return true;
  for (int field = 0; field < builtDesc->FieldCount(); ++field) {
    if (builtDesc->fields[field].KeyLevel() > 0 || !Compared(builtDesc->fields[field].Type())) continue;
    const int other = FieldNamed(*liveDesc, builtDesc->fields[field].Name());
    if (other < 0 || !Compared(liveDesc->fields[other].Type())) continue;
    builtFields.push_back(field);
    liveFields.push_back(other);
  }

  std::vector<NOX_RCDENTRY> liveLog;
  if (liveDesc->LogCount() > 0 &&
      NoxReadRcdEntries(live.GetHandle(), liveDesc->LogRowID(), liveDesc->LogCount(), &liveLog) != NOX_RCDERR_NONE) {
    return true;  // an unreadable log pairs no row
  }
  RowValues liveRow(live, liveDesc.get());
  std::map<std::string, NOX_RCDENTRY> liveByKey;
  for (const NOX_RCDENTRY& entry : liveLog) {
    if ((entry.flags & kLogDeleted) || !liveRow.Read(entry.rowID, liveFields)) continue;
    liveByKey.emplace(KeyText(liveRow, key.size()), entry);
  }
  if (liveByKey.empty()) return true;

  std::vector<NOX_RCDENTRY> log;
  if (builtDesc->LogCount() > 0 &&
      NoxReadRcdEntries(built.GetHandle(), builtDesc->LogRowID(), builtDesc->LogCount(), &log) != NOX_RCDERR_NONE) {
    failures->push_back("table " + table + ": its change log cannot be read");
    return false;
  }
  RowValues builtRow(built, builtDesc.get());
  bool carried = false;
  for (NOX_RCDENTRY& entry : log) {
    if ((entry.flags & kLogDeleted) || !builtRow.Read(entry.rowID, builtFields)) continue;
    const auto found = liveByKey.find(KeyText(builtRow, key.size()));
    if (found == liveByKey.end() || !liveRow.Read(found->second.rowID, liveFields) ||
        !SameValues(liveRow, builtRow, builtFields.size())) {
      continue;
    }
    const std::uint16_t flags = found->second.flags & kLogModified;
    carried = carried || flags != entry.flags;
    entry.flags = flags;
  }
  if (!carried) return true;
  const NOX_ERR err = NoxStatement(built.GetHandle(), [&] {
    return NoxWriteRcdEntries(built.GetHandle(), builtDesc->LogRowID(), log) == NOX_RCDERR_NONE ? NOX_OK
                                                                                            : NOX_ERR_RECORD_ACCESS;
  });
  if (err != NOX_OK) {
    failures->push_back("table " + table + ": its change log cannot be written: " + built.GetErrorText());
    return false;
  }
  return true;
}

}  // namespace

bool KeepFlagsOfUnchangedRows(const std::string& livePath, const std::string& builtPath,
                              CNoxEnvironment* environment, ExchangeFailures* failures) {
  CNoxDatabase live;
  if (datalayer::FileIsMissing(livePath.c_str()) ||
      live.SetParams(kDataCreator, livePath.c_str(), kDatabaseType, environment) != NOX_OK || live.Open() != NOX_OK) {
    return true;
  }
  CNoxDatabase built;
  std::vector<std::string> tables;
  if (built.SetParams(kDataCreator, builtPath.c_str(), kDatabaseType, environment) != NOX_OK ||
      built.Open() != NOX_OK || NoxListTables(built.GetHandle(), &tables) != NOX_OK) {
    failures->push_back(builtPath + ": " + built.GetErrorText());
    return false;
  }
  bool whole = true;
  for (const std::string& table : tables) whole = CarryTable(live, built, table, failures) && whole;
  if (built.Close() != NOX_OK) {
    failures->push_back(builtPath + ": " + built.GetErrorText());
    whole = false;
  }
  // Only read: its close has nothing to lose.
  (void)live.Close();
  return whole;
}
