// ADO and ADOX objects: stand-in bodies until the file model's reader and writer are joined.
#include "platform/ado/Ado.h"

#include <bit>
#include <cstdio>

namespace ado {

struct ConnectionState {};
struct RecordsetState {};
struct TableRef {};

namespace {

[[noreturn]] void NotYet(const char* source) { throw ComError(E_NOTIMPL, source, "Not implemented."); }

}  // namespace

std::string ErrorMessageText(HRESULT result) {
  char text[64];
  std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(result));
  return text;
}

ComError::ComError(HRESULT result, std::string source, std::string description)
    : result_(result), source_(std::move(source)), description_(std::move(description)) {}

Variant Variant::Null() {
  Variant v;
  v.vt = VT_NULL;
  return v;
}
Variant Variant::I2(std::int16_t value) {
  Variant v;
  v.vt = VT_I2;
  v.bits_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
  return v;
}
Variant Variant::I4(std::int32_t value) {
  Variant v;
  v.vt = VT_I4;
  v.bits_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
  return v;
}
Variant Variant::R4(float value) {
  Variant v;
  v.vt = VT_R4;
  v.bits_ = std::bit_cast<std::uint32_t>(value);
  return v;
}
Variant Variant::R8(double value) {
  Variant v;
  v.vt = VT_R8;
  v.bits_ = std::bit_cast<std::uint64_t>(value);
  return v;
}
Variant Variant::Cy(std::int64_t tenThousandths) {
  Variant v;
  v.vt = VT_CY;
  v.bits_ = static_cast<std::uint64_t>(tenThousandths);
  return v;
}
Variant Variant::Date(double days) {
  Variant v = R8(days);
  v.vt = VT_DATE;
  return v;
}
Variant Variant::Bool(bool value) {
  Variant v = I2(value ? VARIANT_TRUE : VARIANT_FALSE);
  v.vt = VT_BOOL;
  return v;
}
Variant Variant::UI1(std::uint8_t value) {
  Variant v;
  v.vt = VT_UI1;
  v.bits_ = value;
  return v;
}
Variant Variant::Decimal(const DECIMAL& value) {
  Variant v;
  v.vt = VT_DECIMAL;
  v.decimal_ = value;
  return v;
}
Variant Variant::Text(std::string windows1252) {
  Variant v;
  v.vt = VT_BSTR;
  v.text_ = std::move(windows1252);
  return v;
}
Variant Variant::Bytes(std::vector<std::uint8_t> bytes) {
  Variant v;
  v.vt = VT_ARRAY | VT_UI1;
  v.bytes_ = std::move(bytes);
  return v;
}
float Variant::fltVal() const { return std::bit_cast<float>(static_cast<std::uint32_t>(bits_)); }
double Variant::dblVal() const { return std::bit_cast<double>(bits_); }

std::string Column::GetName() const { NotYet("ADOX.Column"); }
DataTypeEnum Column::GetType() const { NotYet("ADOX.Column"); }
long Column::GetDefinedSize() const { NotYet("ADOX.Column"); }
long Column::GetAttributes() const { NotYet("ADOX.Column"); }
long Columns::GetCount() const { NotYet("ADOX.Columns"); }
Column Columns::GetItem(const Variant&) const { NotYet("ADOX.Columns"); }
std::string Key::GetName() const { NotYet("ADOX.Key"); }
KeyTypeEnum Key::GetType() const { NotYet("ADOX.Key"); }
std::string Key::GetRelatedTable() const { NotYet("ADOX.Key"); }
Columns Key::GetColumns() const { NotYet("ADOX.Key"); }
long Keys::GetCount() const { NotYet("ADOX.Keys"); }
Key Keys::GetItem(const Variant&) const { NotYet("ADOX.Keys"); }
std::string Table::GetName() const { NotYet("ADOX.Table"); }
std::string Table::GetType() const { NotYet("ADOX.Table"); }
Columns Table::GetColumns() const { NotYet("ADOX.Table"); }
Keys Table::GetKeys() const { NotYet("ADOX.Table"); }
long Tables::GetCount() const { NotYet("ADOX.Tables"); }
Table Tables::GetItem(const Variant&) const { NotYet("ADOX.Tables"); }

HRESULT Connection::CreateInstance() {
  state_ = std::make_shared<ConnectionState>();
  return S_OK;
}
void Connection::PutCursorLocation(CursorLocationEnum) { NotYet("ADODB.Connection"); }
CursorLocationEnum Connection::GetCursorLocation() const { NotYet("ADODB.Connection"); }
ObjectStateEnum Connection::GetState() const { NotYet("ADODB.Connection"); }
void Connection::Open(const std::string&, const std::string&, const std::string&, long) {
  NotYet("ADODB.Connection");
}
Recordset Connection::Execute(const std::string&, Variant*, long) { NotYet("ADODB.Connection"); }
void Connection::Close() { NotYet("ADODB.Connection"); }

std::string Field::GetName() const { NotYet("ADODB.Field"); }
DataTypeEnum Field::GetType() const { NotYet("ADODB.Field"); }
long Field::GetDefinedSize() const { NotYet("ADODB.Field"); }
long Field::GetAttributes() const { NotYet("ADODB.Field"); }
Variant Field::GetValue() const { NotYet("ADODB.Field"); }
void Field::PutValue(const Variant&) { NotYet("ADODB.Field"); }
void Field::AppendChunk(const Variant&) { NotYet("ADODB.Field"); }
long Fields::GetCount() const { NotYet("ADODB.Fields"); }
Field Fields::GetItem(const Variant&) const { NotYet("ADODB.Fields"); }

HRESULT Recordset::CreateInstance() {
  state_ = std::make_shared<RecordsetState>();
  return S_OK;
}
HRESULT Recordset::CreateInstance(const std::string&) { return CreateInstance(); }
void Recordset::PutCursorType(CursorTypeEnum) { NotYet("ADODB.Recordset"); }
void Recordset::PutCursorLocation(CursorLocationEnum) { NotYet("ADODB.Recordset"); }
ObjectStateEnum Recordset::GetState() const { NotYet("ADODB.Recordset"); }
void Recordset::Open(const std::string&, const Connection&, CursorTypeEnum, LockTypeEnum, long) {
  NotYet("ADODB.Recordset");
}
long Recordset::GetRecordCount() const { NotYet("ADODB.Recordset"); }
bool Recordset::GetEndOfFile() const { NotYet("ADODB.Recordset"); }
bool Recordset::GetBeginOfFile() const { NotYet("ADODB.Recordset"); }
void Recordset::MoveNext() { NotYet("ADODB.Recordset"); }
Fields Recordset::GetFields() const { NotYet("ADODB.Recordset"); }
void Recordset::AddNew() { NotYet("ADODB.Recordset"); }
void Recordset::Update() { NotYet("ADODB.Recordset"); }
void Recordset::CancelUpdate() { NotYet("ADODB.Recordset"); }
void Recordset::Close() { NotYet("ADODB.Recordset"); }

HRESULT Catalog::CreateInstance() {
  created_ = true;
  return S_OK;
}
void Catalog::Create(const std::string&) { NotYet("ADOX.Catalog"); }
void Catalog::PutActiveConnection(const Connection&) { NotYet("ADOX.Catalog"); }
Tables Catalog::GetTables() const { NotYet("ADOX.Catalog"); }

void ArmFault(Call, unsigned, HRESULT) {}
void DisarmFault() {}
bool FaultGiven() { return false; }

}  // namespace ado
