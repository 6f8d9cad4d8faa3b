// The engine's result codes and field type codes, shared by every layer of the engine and by
// the programs that call it. A result code of 0 is success; failures are four-digit codes
// grouped by their thousands digit (1xxx parameters, memory and storage; 2xxx capacity limits;
// 3xxx schema and data rules; 4xxx statement and expression texts; 9xxx unsupported operations).
#pragma once

#include <cstdint>

using NOX_ERR = std::uint16_t;

inline constexpr NOX_ERR NOX_OK = 0;
inline constexpr NOX_ERR NOX_ERR_PARAM = 1100;
inline constexpr NOX_ERR NOX_ERR_NOT_FOUND = 1110;
inline constexpr NOX_ERR NOX_ERR_INCOMPATIBLE = 1130;
inline constexpr NOX_ERR NOX_ERR_NO_MEMORY = 1210;
inline constexpr NOX_ERR NOX_ERR_BLOB_RANGE = 1220;
inline constexpr NOX_ERR NOX_ERR_NOT_OPEN = 1230;
inline constexpr NOX_ERR NOX_ERR_NO_FUNCTION_TABLE = 1240;
inline constexpr NOX_ERR NOX_ERR_CREATE_DB = 1310;
inline constexpr NOX_ERR NOX_ERR_OPEN_DB = 1320;
inline constexpr NOX_ERR NOX_ERR_CREATE_RECORD = 1330;
inline constexpr NOX_ERR NOX_ERR_RECORD_ACCESS = 1340;
inline constexpr NOX_ERR NOX_ERR_RESIZE_RECORD = 1350;
inline constexpr NOX_ERR NOX_ERR_STORAGE = 1390;
inline constexpr NOX_ERR NOX_ERR_NO_CARD = 1400;
inline constexpr NOX_ERR NOX_ERR_SCHEMA_FULL = 2110;
inline constexpr NOX_ERR NOX_ERR_TOO_MANY_RECORDS = 2140;
inline constexpr NOX_ERR NOX_ERR_BAD_KEY_FIELD = 2150;
inline constexpr NOX_ERR NOX_ERR_FUNCTION_TABLE_FULL = 2170;
inline constexpr NOX_ERR NOX_ERR_DB_NOT_EXIST = 3130;
inline constexpr NOX_ERR NOX_ERR_NO_TABLES = 3200;
inline constexpr NOX_ERR NOX_ERR_FIELD_DELETE = 3210;
inline constexpr NOX_ERR NOX_ERR_TABLE_EXISTS = 3220;
inline constexpr NOX_ERR NOX_ERR_FIELD_EXISTS = 3230;
inline constexpr NOX_ERR NOX_ERR_KEY_NOT_INTEGER = 3240;
inline constexpr NOX_ERR NOX_ERR_FIELD_IN_USE = 3300;
inline constexpr NOX_ERR NOX_ERR_NOT_NULL_ADD = 3310;
inline constexpr NOX_ERR NOX_ERR_RENAME_IN_USE = 3320;
inline constexpr NOX_ERR NOX_ERR_NULLS_IN_KEY = 3340;
inline constexpr NOX_ERR NOX_ERR_KEY_RULES = 3350;
inline constexpr NOX_ERR NOX_ERR_KEY_CONFLICT = 3400;
inline constexpr NOX_ERR NOX_ERR_TEXT_TOO_LONG = 3410;
inline constexpr NOX_ERR NOX_ERR_NO_VALUE = 3420;
inline constexpr NOX_ERR NOX_ERR_TYPE = 3430;
inline constexpr NOX_ERR NOX_ERR_CURSOR_END = 3500;
inline constexpr NOX_ERR NOX_ERR_FIELD_ORDER = 3510;
inline constexpr NOX_ERR NOX_ERR_CONDITION_SYNTAX = 4000;
inline constexpr NOX_ERR NOX_ERR_ORDER_SYNTAX = 4110;
inline constexpr NOX_ERR NOX_ERR_EMPTY_LITERAL = 4120;
inline constexpr NOX_ERR NOX_ERR_LITERAL = 4130;
inline constexpr NOX_ERR NOX_ERR_INSERT_SYNTAX = 4140;
inline constexpr NOX_ERR NOX_ERR_UPDATE_SYNTAX = 4150;
inline constexpr NOX_ERR NOX_ERR_ALTER_SYNTAX = 4160;
inline constexpr NOX_ERR NOX_ERR_OPERANDS = 4170;
inline constexpr NOX_ERR NOX_ERR_FUNCTION_EXISTS = 4300;
inline constexpr NOX_ERR NOX_ERR_OPERATOR_VALUE = 4310;
inline constexpr NOX_ERR NOX_ERR_TYPE_CHANGE = 9100;

// Field type codes.
using NOX_TYPE = std::uint16_t;

inline constexpr NOX_TYPE NOX_INT16 = 10;
inline constexpr NOX_TYPE NOX_UINT16 = 20;
inline constexpr NOX_TYPE NOX_INT32 = 30;
inline constexpr NOX_TYPE NOX_UINT32 = 40;
inline constexpr NOX_TYPE NOX_CURRENCY = 48;
inline constexpr NOX_TYPE NOX_FLOAT = 50;
inline constexpr NOX_TYPE NOX_DOUBLE = 54;
inline constexpr NOX_TYPE NOX_DATETIME = 60;
inline constexpr NOX_TYPE NOX_DATE = 62;
inline constexpr NOX_TYPE NOX_TIME = 64;
inline constexpr NOX_TYPE NOX_CHAR = 70;
inline constexpr NOX_TYPE NOX_VARCHAR = 80;
inline constexpr NOX_TYPE NOX_BOOLEAN = 90;
inline constexpr NOX_TYPE NOX_CONDITION = 100;
inline constexpr NOX_TYPE NOX_CALCULATE = 110;
inline constexpr NOX_TYPE NOX_ICON = 120;
inline constexpr NOX_TYPE NOX_IMAGE = 130;
inline constexpr NOX_TYPE NOX_BLOB = 140;
inline constexpr NOX_TYPE NOX_LIST = 150;
inline constexpr NOX_TYPE NOX_JOIN = 160;

// Record attribute bits, on stored records and in each table's change log.
inline constexpr std::uint16_t NOX_ATTR_DELETED = 0x80;
inline constexpr std::uint16_t NOX_ATTR_MODIFIED = 0x40;
inline constexpr std::uint16_t NOX_ATTR_BUSY = 0x20;

// Where a database's records are kept: files on the handheld's expansion card (the conduit's
// build only), the handheld's own databases, desktop files and databases held in memory.
using NOX_KIND = std::uint16_t;

inline constexpr NOX_KIND NOX_KIND_CARD = 10;
inline constexpr NOX_KIND NOX_KIND_HANDHELD = 20;
inline constexpr NOX_KIND NOX_KIND_DESKTOP = 30;
inline constexpr NOX_KIND NOX_KIND_MEMORY = 40;

// The capacities a database file is made with; for a memory database only the record capacity
// counts.
struct NOX_DBSIZES {
  std::uint16_t recordCapacity;
  std::uint16_t blockCapacity;
  std::uint16_t blockSize;
};

inline constexpr NOX_DBSIZES NOX_DEFAULT_SIZES = {0x4000, 0x4000, 128};

// Four-character codes ("V318", "DATA") as 32-bit values, the first character in the high byte.
constexpr std::uint32_t NoxFourCC(const char (&code)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// The answers of the calls on numbered records (engine/NoxRawRecords.h): 0 when the record was
// reached, else why not. NoxRcdErrorText gives each its text.
using NOX_RCDERR = std::uint16_t;

inline constexpr NOX_RCDERR NOX_RCDERR_NONE = 0;
inline constexpr NOX_RCDERR NOX_RCDERR_FAILED = 3;
inline constexpr NOX_RCDERR NOX_RCDERR_INACTIVE_DB = 4;
inline constexpr NOX_RCDERR NOX_RCDERR_NOT_FOUND = 7;
