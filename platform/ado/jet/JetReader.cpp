// jet::ReadDatabase through libmdb: libmdb finds the catalogue, the table definitions (columns,
// indexes, properties) and walks the rows; the values are decoded here from the row bytes it
// cracks, so that numbers stay exact and an empty text stays apart from a null. The file is read
// once into memory, checked (JetFileCheck) and handed to libmdb as that same buffer.
// libmdb's header opens extern "C" around its own includes; glib comes first so that its C++
// parts are declared outside it.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "base/Bytes.h"
#include "platform/ado/jet/JetFileCheck.h"
#include "platform/ado/jet/JetFormat.h"
#include "platform/ado/jet/JetModel.h"
#include "platform/ado/jet/JetText.h"

namespace jet {
namespace {

using base::bytes::GetU32LE;
using namespace format;

constexpr int kObjectLinkedOdbc = 4;
constexpr int kObjectQuery = 5;
constexpr int kObjectLinked = 6;

struct HandleCloser {
  void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

bool ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "the file " + path + " cannot be opened";
    return false;
  }
  std::uint8_t chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *error = "the file " + path + " cannot be read";
    return false;
  }
  return true;
}

std::optional<ColumnType> TypeOf(int type) {
  switch (type) {
    case MDB_BOOL: return ColumnType::kBoolean;
    case MDB_BYTE: return ColumnType::kByte;
    case MDB_INT: return ColumnType::kInteger;
    case MDB_LONGINT: return ColumnType::kLong;
    case MDB_MONEY: return ColumnType::kCurrency;
    case MDB_FLOAT: return ColumnType::kSingle;
    case MDB_DOUBLE: return ColumnType::kDouble;
    case MDB_DATETIME: return ColumnType::kDateTime;
    case MDB_BINARY: return ColumnType::kBinary;
    case MDB_TEXT: return ColumnType::kText;
    case MDB_OLE: return ColumnType::kOle;
    case MDB_MEMO: return ColumnType::kMemo;
    case MDB_REPID: return ColumnType::kGuid;
    case MDB_NUMERIC: return ColumnType::kNumeric;
    default: return std::nullopt;
  }
}

std::size_t FixedSize(ColumnType type) {
  switch (type) {
    case ColumnType::kByte: return 1;
    case ColumnType::kInteger: return 2;
    case ColumnType::kLong:
    case ColumnType::kSingle: return 4;
    case ColumnType::kCurrency:
    case ColumnType::kDouble:
    case ColumnType::kDateTime: return 8;
    case ColumnType::kGuid: return 16;
    case ColumnType::kNumeric: return 17;
    default: return 0;
  }
}

class Reader {
 public:
  Reader(const std::vector<std::uint8_t>& file, std::string* error) : file_(file), check_(file), error_(error) {}

  bool Read(Database* database) {
    if (!check_.Header(error_) || !check_.Catalogue(error_)) return false;
    buffer_ = file_;  // libmdb reads from a memory stream over its own copy
    mdb_.reset(mdb_open_buffer(buffer_.data(), buffer_.size(), MDB_NOFLAGS));
    if (!mdb_) return Fail("libmdb cannot open the file");
    if (!mdb_read_catalog(mdb_.get(), MDB_ANY)) return Fail("the file's catalogue cannot be read");
    for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
      Table table;
      table.name = entry->object_name;
      switch (entry->object_type) {
        case MDB_TABLE:
          table.kind = mdb_is_system_table(entry) ? TableKind::kSystemTable : TableKind::kTable;
          if (!ReadTable(entry, &table)) return false;
          break;
        case kObjectQuery: table.kind = TableKind::kView; break;
        case kObjectLinked:
        case kObjectLinkedOdbc: table.kind = TableKind::kLink; break;
        default: continue;
      }
      database->tables.push_back(std::move(table));
    }
    return true;
  }

 private:
  bool Fail(std::string why) {
    *error_ = std::move(why);
    return false;
  }

  bool ReadTable(MdbCatalogEntry* entry, Table* out) {
    if (entry->table_pg > UINT32_MAX || !check_.Table(static_cast<std::uint32_t>(entry->table_pg), error_)) {
      return Fail("table " + out->name + ": " + *error_);
    }
    std::unique_ptr<MdbTableDef, TableFreer> table(mdb_read_table(entry));
    if (!table) return Fail("the definition of table " + out->name + " cannot be read");
    if (!mdb_read_columns(table.get())) return Fail("the columns of table " + out->name + " cannot be read");
    mdb_read_indices(table.get());
    std::vector<MdbColumn*> columns;
    for (unsigned i = 0; i < table->num_cols; ++i) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
      columns.push_back(col);
      Column c;
      c.name = col->name;
      const auto type = TypeOf(col->col_type);
      if (!type) {
        if (out->kind != TableKind::kTable) continue;
        return Fail("column " + c.name + " of table " + out->name + " has a type Access 2000 files do not have");
      }
      c.type = *type;
      if (c.type == ColumnType::kText) c.maxLength = static_cast<std::uint16_t>(col->col_size / 2);
      if (c.type == ColumnType::kBinary) c.maxLength = static_cast<std::uint16_t>(col->col_size);
      const char* required = mdb_col_get_prop(col, "Required");
      c.notNull = required && required[0] == 'y';
      c.autoNumber = col->is_long_auto != 0;
      out->columns.push_back(std::move(c));
    }
    if (out->columns.size() != columns.size()) return true;  // a system table with types of later versions
    if (table->indices) {
      for (unsigned i = 0; i < table->indices->len; ++i) {
        auto* index = static_cast<MdbIndex*>(g_ptr_array_index(table->indices, i));
        if (index->index_type != 1) continue;
        for (unsigned k = 0; k < index->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
          for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c]->col_num == index->key_col_num[k] - 1) out->primaryKey.push_back(out->columns[c].name);
          }
        }
        break;
      }
    }
    if (out->kind != TableKind::kTable) return true;
    return ReadRows(table.get(), columns, out);
  }

  bool ReadRows(MdbTableDef* table, const std::vector<MdbColumn*>& columns, Table* out) {
    MdbHandle* mdb = mdb_.get();
    std::vector<MdbField> fields(columns.size() + 1);
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
      int start = 0;
      size_t size = 0;
      if (table->cur_row == 0 || mdb_find_row(mdb, static_cast<int>(table->cur_row - 1), &start, &size) != 0) {
        return Fail("a row of table " + out->name + " cannot be found again");
      }
      start &= kRowOffsetMask;
      if (mdb_crack_row(table, start, size, fields.data()) < 0) return Fail("a row of table " + out->name + " is damaged");
      Row row;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        Value v;
        if (!Decode(out->columns[i], columns[i], fields[i], start, size, &v)) {
          return Fail("row " + std::to_string(out->rows.size() + 1) + " of table " + out->name + ", column " +
                      out->columns[i].name + ": " + *error_);
        }
        row.push_back(std::move(v));
      }
      out->rows.push_back(std::move(row));
    }
    // The file check counted the rows as libmdb should find them; this counts what it delivered.
    if (out->rows.size() != table->num_rows) {
      return Fail("table " + out->name + " declares " + std::to_string(table->num_rows) + " rows, but " +
                  std::to_string(out->rows.size()) + " could be read");
    }
    return true;
  }

  bool Decode(const Column& column, MdbColumn* col, const MdbField& field, int rowStart, size_t rowSize, Value* v) {
    const std::uint8_t* page = mdb_->pg_buf;
    if (column.type == ColumnType::kBoolean) {
      *v = !field.is_null;
      return true;
    }
    if (field.is_null) return true;
    if (field.start < rowStart || field.siz < 0 ||
        static_cast<std::size_t>(field.start) + static_cast<std::size_t>(field.siz) > rowStart + rowSize) {
      return Fail("the value lies outside its row");
    }
    const std::uint8_t* p = page + field.start;
    const auto size = static_cast<std::size_t>(field.siz);
    if (size < FixedSize(column.type)) return Fail("the value is cut short");
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < 8 && k < size; ++k) bits |= static_cast<std::uint64_t>(p[k]) << (8 * k);
    switch (column.type) {
      case ColumnType::kByte: *v = static_cast<std::int64_t>(p[0]); return true;
      case ColumnType::kInteger: *v = static_cast<std::int64_t>(static_cast<std::int16_t>(bits & 0xFFFF)); return true;
      case ColumnType::kLong: *v = static_cast<std::int64_t>(static_cast<std::int32_t>(bits & 0xFFFFFFFF)); return true;
      case ColumnType::kCurrency: *v = static_cast<std::int64_t>(bits); return true;
      case ColumnType::kSingle: {
        const auto b = static_cast<std::uint32_t>(bits);
        float f = 0;
        std::memcpy(&f, &b, sizeof f);
        *v = static_cast<double>(f);
        return true;
      }
      case ColumnType::kDouble:
      case ColumnType::kDateTime: {
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        *v = d;
        return true;
      }
      case ColumnType::kNumeric: {
        char* textValue = mdb_numeric_to_string(mdb_.get(), field.start, col->col_scale, col->col_prec);
        *v = textValue ? std::strtod(textValue, nullptr) : 0.0;
        g_free(textValue);
        return true;
      }
      case ColumnType::kText: *v = text::FromStored(p, size); return true;
      case ColumnType::kBinary:
      case ColumnType::kGuid: *v = std::vector<std::uint8_t>(p, p + size); return true;
      case ColumnType::kMemo:
      case ColumnType::kOle: {
        std::vector<std::uint8_t> data;
        if (!LongValue(p, size, &data)) return false;
        if (column.type == ColumnType::kMemo) {
          *v = text::FromStored(data.data(), data.size());
        } else {
          *v = std::move(data);
        }
        return true;
      }
      case ColumnType::kBoolean: break;
    }
    return Fail("the value has an unknown type");
  }

  // A memo or OLE value from its header; the pieces are found through libmdb's row lookup.
  bool LongValue(const std::uint8_t* header, std::size_t size, std::vector<std::uint8_t>* data) {
    if (size < kLongValueHeaderSize) return Fail("the long value is cut short");
    const std::uint32_t lengthAndKind = GetU32LE(header);
    const std::size_t length = lengthAndKind & 0x00FFFFFF;
    if (lengthAndKind & kLongValueInline) {
      data->assign(header + kLongValueHeaderSize, header + size);
      return true;
    }
    std::uint32_t pointer = GetU32LE(header + 4);
    const bool single = (lengthAndKind & kLongValueSinglePage) != 0;
    if (!single && (lengthAndKind & 0xFF000000u)) return Fail("the long value is of an unknown kind");
    std::set<std::uint32_t> seen;
    while (pointer != 0) {
      if (!seen.insert(pointer).second) return Fail("the long value runs in a circle");
      void* buffer = nullptr;
      int start = 0;
      size_t pieceSize = 0;
      if (mdb_find_pg_row(mdb_.get(), static_cast<int>(pointer), &buffer, &start, &pieceSize) != 0 ||
          static_cast<std::size_t>(start) + pieceSize > kPageSize) {
        return Fail("the long value lies outside the file");
      }
      const auto* piece = static_cast<const std::uint8_t*>(buffer) + start;
      if (single) {
        data->assign(piece, piece + pieceSize);
        return true;
      }
      if (pieceSize < 4) return Fail("a piece of the long value is cut short");
      data->insert(data->end(), piece + 4, piece + pieceSize);
      if (data->size() > length) return Fail("the long value is longer than it says");
      pointer = GetU32LE(piece);
    }
    if (data->size() != length) return Fail("the long value is shorter than it says");
    return true;
  }

  const std::vector<std::uint8_t>& file_;
  FileCheck check_;
  std::string* error_;
  std::vector<std::uint8_t> buffer_;
  std::unique_ptr<MdbHandle, HandleCloser> mdb_;
};

}  // namespace

bool ReadDatabase(const std::string& path, Database* database, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  std::vector<std::uint8_t> file;
  if (!ReadFile(path, &file, error)) return false;
  Database read;
  Reader reader(file, error);
  if (!reader.Read(&read)) return false;
  *database = std::move(read);
  return true;
}

}  // namespace jet
