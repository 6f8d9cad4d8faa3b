// Record images of any content decoded field by field against the fixed schema's table Food (in
// the byte order the first input byte picks), each decoded value copied into a scratch image and
// out again as the key comparison copies key fields.
#include <memory>
#include <vector>

#include "engine/NoxRecord.h"
#include "engine/NoxSchema.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

NOX_TBLDESC* FoodDesc(bool handheld) {
  static std::unique_ptr<NOX_TBLDESC> descs[2];
  std::unique_ptr<NOX_TBLDESC>& desc = descs[handheld ? 1 : 0];
  if (!desc) {
    NOX_TBLDESC* loaded = nullptr;
    if (NoxLoadTableDesc(tv::fuzz::SchemaDB(handheld), "Food", &loaded) != NOX_OK) std::abort();
    desc.reset(loaded);
  }
  return desc.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 0xFFFF) return 0;
  const bool handheld = data[0] & 1;
  NOX_DB* db = tv::fuzz::SchemaDB(handheld);
  NOX_TBLDESC* desc = FoodDesc(handheld);
  std::vector<std::uint8_t> image(data + 1, data + size);
  std::vector<std::uint8_t> scratch(image.size());
  const auto imageSize = static_cast<std::uint16_t>(image.size());
  for (int field = 0; field < desc->FieldCount(); ++field) {
    const NOX_FLDDESC& fd = desc->fields[field];
    NOX_VALUE value{};
    DecodeRcdFld(db, image.data(), imageSize, field, &value, desc);
    if (!value.isNull && fd.Type() != NOX_JOIN) {
      CopyValueToRcdBuf(scratch.data(), imageSize, fd.RecordOffset(), &value);
      NOX_VALUE copy{};
      copy.type = value.type;
      CopyValueFromRcdBuf(scratch.data(), imageSize, fd.RecordOffset(), &copy, fd.Length());
      NoxFreeValueText(&copy);
    }
    // A join's value is read from its target record and owns its text; other values point into
    // the image.
    if (fd.Type() == NOX_JOIN) NoxFreeValueText(&value);
  }
  return 0;
}
