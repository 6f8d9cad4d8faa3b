// The rollback journal beside a database file.
#include "engine/storage/ZpoJournal.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <new>
#include <random>

#include "base/Bytes.h"

using namespace base::bytes;

namespace {

constexpr std::uint8_t kMagic[4] = {'T', 'V', 'R', '3'};
constexpr std::uint64_t kLargestOffset = 0xFFFFFFFFu;

// The journal's layouts (docs/file-format.md): "TVR3" is written; an open writes back "TVR2" and
// "TVRJ" journals too. They differ only in their checksums. "TVRJ" sums a record byte by byte
// (FNV-1a) and names the file by UnitHashBefore. "TVR2" reads sixteen bytes a step in each of two
// independent lanes, one full product per step, for the file's units and for each record over
// all its old bytes. "TVR3" sums a record from its units' hashes, the ones the file's checksum
// takes anyway, so that a statement's old bytes (a shifted row list, tens of KB) are read and
// summed once: its records start on a unit.
enum class Layout { kBefore, kLanes, kUnits };
constexpr std::uint8_t kMagicBefore[4] = {'T', 'V', 'R', 'J'};
constexpr std::uint8_t kMagicLanes[4] = {'T', 'V', 'R', '2'};

std::uint32_t ChecksumBefore(const std::uint8_t* bytes, std::size_t length, std::uint32_t hash = 2166136261u) {
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

std::uint64_t UnitHashBefore(std::uint64_t unit, const std::uint8_t* bytes, std::uint32_t length) {
  std::uint8_t padded[ZpoJournal::kHashUnit] = {};
  std::memcpy(padded, bytes, std::min(length, ZpoJournal::kHashUnit));
  std::uint64_t hash = (unit + 1) * 0x9E3779B97F4A7C15ull;
  for (std::uint32_t at = 0; at < ZpoJournal::kHashUnit; at += 8) {
    hash = (hash ^ GetU64LE(padded + at)) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  return hash;
}

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
// Fixed words (the fraction of pi) that the file's words are mixed with before they multiply.
constexpr std::uint64_t kKey[8] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                                   0x082EFA98EC4E6C89ull, 0x452821E638D01377ull, 0xBE5466CF34E90C6Cull,
                                   0xC0AC29B7C97C50DDull, 0x3F84D5B5B5470917ull};

// The two halves of the full product, folded together: every bit of either factor reaches the
// result, which a plain 64-bit product does not give its low bits.
std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Two lanes of sixteen bytes a step, each a chain of its own (one product per step), then eight
// bytes and the last few; the end mixes both lanes and the length into every bit, as the sums of
// units need.
// Inlined, so that a unit's fixed 64 bytes take no loop.
[[gnu::always_inline]] inline std::uint64_t LaneHash(const std::uint8_t* bytes, std::size_t length, std::uint64_t seed) {
  std::uint64_t a = seed ^ kKey[4];
  std::uint64_t b = (seed * kPrime1) ^ kKey[5];
  std::size_t at = 0;
  for (; at + 32 <= length; at += 32) {
    a += Fold(GetU64LE(bytes + at) ^ kKey[0] ^ a, GetU64LE(bytes + at + 8) ^ kKey[1]);
    b += Fold(GetU64LE(bytes + at + 16) ^ kKey[2] ^ b, GetU64LE(bytes + at + 24) ^ kKey[3]);
  }
  for (; at + 8 <= length; at += 8) a += Fold(GetU64LE(bytes + at) ^ kKey[6] ^ a, kKey[7]);
  if (at < length) {
    std::uint64_t last = 0;
    for (std::size_t i = 0; at + i < length; ++i) last |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    b += Fold(last ^ kKey[6] ^ b, kKey[7]);
  }
  return Fold(a ^ kPrime1, kPrime2) ^ Fold(b ^ length ^ kPrime3, kPrime1);
}

// Enough to tell a record cut short or left from another statement from a whole one.
std::uint32_t Checksum(const std::uint8_t* bytes, std::size_t length, std::uint64_t seed = 0) {
  return static_cast<std::uint32_t>(LaneHash(bytes, length, seed));
}

// Whole units to hash: `count` of them from `first` whose bytes follow one another from
// `bytes`, or (with `listed`) the units listed, each at its place in the file that starts at
// `bytes`. `hashes` (when given) takes each unit's hash: in turn, or for a listed one at its
// unit's index.
struct WholeUnits {
  const std::uint8_t* bytes;
  std::uint64_t first;
  const std::uint64_t* listed;
  std::uint64_t* hashes;
  std::uint64_t Unit(std::size_t i) const { return listed ? listed[i] : first + i; }
  const std::uint8_t* At(std::size_t i) const { return bytes + (listed ? listed[i] : i) * ZpoJournal::kHashUnit; }
  std::uint64_t* Slot(std::size_t i) const { return hashes + (listed ? listed[i] : i); }
};

// Hashes eight units a step, one a lane, on processors with 512-bit vectors: the units are
// independent of one another, and eight lanes of 32-bit products outrun one full product at a time.
// Returns how many of the first `count` units it summed into *sum (a multiple of eight; none
// elsewhere), the rest being the scalar loop's.
__attribute__((target("default"))) std::size_t SumEights(const WholeUnits&, std::size_t, std::uint64_t*) {
  return 0;
}

#define TV_WIDE __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))
// g++ 12 takes the deliberately undefined operand inside its own 512-bit shift and multiply
// intrinsics for an uninitialized one once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
TV_WIDE [[gnu::always_inline]] inline __m512i splat(std::uint64_t word) {
  return _mm512_set1_epi64(static_cast<long long>(word));
}

// Fold on eight lanes, the full product built from the four 32 x 32 bit ones.
TV_WIDE [[gnu::always_inline]] inline __m512i FoldLanes(__m512i a, __m512i b) {
  const __m512i aHigh = _mm512_srli_epi64(a, 32);
  const __m512i bHigh = _mm512_srli_epi64(b, 32);
  const __m512i lowLow = _mm512_mul_epu32(a, b);
  const __m512i lowHigh = _mm512_mul_epu32(a, bHigh);
  const __m512i highLow = _mm512_mul_epu32(aHigh, b);
  const __m512i highHigh = _mm512_mul_epu32(aHigh, bHigh);
  // Neither sum can carry out of 64 bits: each adds less than 2^32 to a product of 32-bit halves.
  const __m512i middle = _mm512_add_epi64(lowHigh, _mm512_srli_epi64(lowLow, 32));
  const __m512i carried = _mm512_add_epi64(highLow, _mm512_and_si512(middle, _mm512_set1_epi64(0xFFFFFFFF)));
  const __m512i high =
      _mm512_add_epi64(_mm512_add_epi64(highHigh, _mm512_srli_epi64(middle, 32)), _mm512_srli_epi64(carried, 32));
  return _mm512_xor_si512(_mm512_mullo_epi64(a, b), high);
}

TV_WIDE std::size_t SumEights(const WholeUnits& units, std::size_t count, std::uint64_t* sum) {
  // Lane k of word j holds word j of unit k: three rounds of pairwise interleaving.
  const __m512i pairsLow = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
  const __m512i pairsHigh = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
  const __m512i halvesLow = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
  const __m512i halvesHigh = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
  const __m512i ramp = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  __m512i total = _mm512_setzero_si512();
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m512i rows[8];
    for (std::size_t k = 0; k < 8; ++k) rows[k] = _mm512_loadu_si512(units.At(i + k));
    // The next eight are asked for meanwhile: listed units lie apart, seldom in the nearest cache.
    for (std::size_t k = 8; k < 16 && i + k < count; ++k) {
      _mm_prefetch(reinterpret_cast<const char*>(units.At(i + k)), _MM_HINT_T0);
    }
    __m512i odd[8];
    for (std::size_t k = 0; k < 8; k += 2) {
      odd[k] = _mm512_unpacklo_epi64(rows[k], rows[k + 1]);
      odd[k + 1] = _mm512_unpackhi_epi64(rows[k], rows[k + 1]);
    }
    __m512i quads[8];
    for (std::size_t k = 0; k < 8; k += 4) {
      quads[k] = _mm512_permutex2var_epi64(odd[k], pairsLow, odd[k + 2]);
      quads[k + 1] = _mm512_permutex2var_epi64(odd[k + 1], pairsLow, odd[k + 3]);
      quads[k + 2] = _mm512_permutex2var_epi64(odd[k], pairsHigh, odd[k + 2]);
      quads[k + 3] = _mm512_permutex2var_epi64(odd[k + 1], pairsHigh, odd[k + 3]);
    }
    __m512i words[8];
    for (std::size_t j = 0; j < 4; ++j) {
      words[j] = _mm512_permutex2var_epi64(quads[j], halvesLow, quads[j + 4]);
      words[j + 4] = _mm512_permutex2var_epi64(quads[j], halvesHigh, quads[j + 4]);
    }
    const __m512i seed = units.listed ? _mm512_loadu_si512(units.listed + i)
                                      : _mm512_add_epi64(splat(units.first + i), ramp);
    // LaneHash over a unit's 64 bytes, step for step.
    __m512i a = _mm512_xor_si512(seed, splat(kKey[4]));
    __m512i b = _mm512_xor_si512(_mm512_mullo_epi64(seed, splat(kPrime1)), splat(kKey[5]));
    for (std::size_t j = 0; j < 8; j += 4) {
      a = _mm512_add_epi64(a, FoldLanes(_mm512_ternarylogic_epi64(words[j], splat(kKey[0]), a, 0x96),
                                        _mm512_xor_si512(words[j + 1], splat(kKey[1]))));
      b = _mm512_add_epi64(b, FoldLanes(_mm512_ternarylogic_epi64(words[j + 2], splat(kKey[2]), b, 0x96),
                                        _mm512_xor_si512(words[j + 3], splat(kKey[3]))));
    }
    const __m512i hash = _mm512_xor_si512(FoldLanes(_mm512_xor_si512(a, splat(kPrime1)), splat(kPrime2)),
                                          FoldLanes(_mm512_xor_si512(b, splat(ZpoJournal::kHashUnit ^ kPrime3)),
                                                    splat(kPrime1)));
    total = _mm512_add_epi64(total, hash);
    alignas(64) std::uint64_t lanes[8];
    _mm512_store_si512(lanes, hash);
    for (std::size_t k = 0; k < 8; ++k) {
#ifndef NDEBUG
      // Checked builds hash every unit the scalar way too and stop on a lane that differs.
      if (lanes[k] != LaneHash(units.At(i + k), ZpoJournal::kHashUnit, units.Unit(i + k))) std::abort();
#endif
      if (units.hashes) *units.Slot(i + k) = lanes[k];
    }
  }
  // Apart, lane by lane: the intrinsic that adds the lanes up does it in signed arithmetic.
  alignas(64) std::uint64_t lanes[8];
  _mm512_store_si512(lanes, total);
  for (std::uint64_t lane : lanes) *sum += lane;
  return i;
}
#pragma GCC diagnostic pop
#undef TV_WIDE

// The sum of UnitHash over the whole units of `units` from the `from`th, one at a time.
std::uint64_t SumEach(const WholeUnits& units, std::size_t from, std::size_t count) {
  std::uint64_t sum = 0;
  // Apart, so that the loop that only sums holds its state in registers.
  if (units.hashes) {
    for (std::size_t i = from; i < count; ++i) {
      const std::uint64_t hash = LaneHash(units.At(i), ZpoJournal::kHashUnit, units.Unit(i));
      *units.Slot(i) = hash;
      sum += hash;
    }
  } else {
    for (std::size_t i = from; i < count; ++i) sum += LaneHash(units.At(i), ZpoJournal::kHashUnit, units.Unit(i));
  }
  return sum;
}

// The sum of UnitHash over whole units, eight at a time where the processor can.
std::uint64_t SumWholeUnits(const WholeUnits& units, std::size_t count) {
  std::uint64_t sum = 0;
  const std::size_t done = count >= 8 ? SumEights(units, count, &sum) : 0;
  return sum + SumEach(units, done, count);
}

// The sum of UnitHash over the units from `firstUnit` that `length` bytes fill, the last one as
// long as it is. `each` (when given) takes every unit's hash in turn.
std::uint64_t SumUnits(std::uint64_t firstUnit, const std::uint8_t* bytes, std::uint64_t length,
                       std::uint64_t* each = nullptr) {
  constexpr std::uint32_t kUnit = ZpoJournal::kHashUnit;
  const std::size_t whole = length / kUnit;
  std::uint64_t sum = SumWholeUnits(WholeUnits{bytes, firstUnit, nullptr, each}, whole);
  if (whole * kUnit != length) {
    const auto rest = static_cast<std::uint32_t>(length - whole * kUnit);
    const std::uint64_t hash = ZpoJournal::UnitHash(firstUnit + whole, bytes + whole * kUnit, rest);
    if (each) each[whole] = hash;
    sum += hash;
  }
  return sum;
}

// A record's checksum from the sum of its units' hashes (see SumUnits) and its first 12 bytes.
std::uint32_t UnitsChecksum(const std::uint8_t* head, std::uint64_t unitSum) {
  return static_cast<std::uint32_t>(LaneHash(head, 12, unitSum));
}

std::uint32_t RecordChecksum(Layout layout, const std::uint8_t* head, const std::uint8_t* old, std::uint32_t length) {
  switch (layout) {
    case Layout::kBefore:
      return ChecksumBefore(old, length, ChecksumBefore(head, 12));
    case Layout::kLanes:
      return Checksum(old, length, LaneHash(head, 12, 0));
    case Layout::kUnits:
      break;
  }
  return UnitsChecksum(head, SumUnits(GetU32LE(head + 4) / ZpoJournal::kHashUnit, old, length));
}

std::uint32_t HeaderChecksum(Layout layout, const std::uint8_t* header) {
  return layout == Layout::kBefore ? ChecksumBefore(header, 40) : Checksum(header, 40);
}

// The sum of `unitHash` over every unit of the file, the last one as long as it is.
template <typename UnitHashOf>
std::uint64_t SumOfUnits(const std::uint8_t* bytes, std::uint64_t length, UnitHashOf unitHash) {
  constexpr std::uint32_t kUnit = ZpoJournal::kHashUnit;
  std::uint64_t sum = 0;
  for (std::uint64_t at = 0; at < length; at += kUnit) {
    sum += unitHash(at / kUnit, bytes + at, static_cast<std::uint32_t>(std::min<std::uint64_t>(kUnit, length - at)));
  }
  return sum;
}

std::uint64_t WholeHashOf(Layout layout, const std::uint8_t* bytes, std::uint64_t length) {
  return layout == Layout::kBefore ? SumOfUnits(bytes, length, UnitHashBefore) : ZpoJournal::WholeHash(bytes, length);
}

ZPO_ERR WriteFileAt(ZPO_KIND kind, ZpoFileRef file, std::uint32_t offset, const void* bytes, std::uint32_t length) {
  std::uint32_t done = 0;
  if (zpoFileSeek(kind, file, offset) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  if (zpoFileWrite(kind, file, length, bytes, &done) != ZPO_ERR_NONE || done != length) return ZPO_ERR_FAILED;
  return ZPO_ERR_NONE;
}

// The whole side file; a read that moves nothing is its end.
ZPO_ERR ReadWhole(ZPO_KIND kind, ZpoFileRef file, std::vector<std::uint8_t>* bytes) {
  constexpr std::uint32_t kChunk = 1u << 16;
  if (zpoFileSeek(kind, file, 0) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  for (;;) {
    const std::size_t had = bytes->size();
    if (had > kLargestOffset) return ZPO_ERR_FAILED;
    try {
      bytes->resize(had + kChunk);
    } catch (const std::bad_alloc&) {
      return ZPO_ERR_NO_MEMORY;
    }
    std::uint32_t done = 0;
    if (zpoFileRead(kind, file, kChunk, bytes->data() + had, &done) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
    bytes->resize(had + done);
    if (done == 0) return ZPO_ERR_NONE;
  }
}

void PutRecordHead(std::uint8_t* head, std::uint32_t number, std::uint32_t offset, std::uint32_t length,
                   std::uint64_t unitSum) {
  // The first two words as one number, which the compiler stores at once.
  PutU64LE(head, number | static_cast<std::uint64_t>(offset) << 32);
  PutU32LE(head + 8, length);
  PutU32LE(head + 12, UnitsChecksum(head, unitSum));
}

constexpr std::uint32_t kWholeFile = 0xFFFFFFFFu;

// The checksum of a file's first bytes: eight bytes a step, as it covers up to 64 KiB at every
// statement.
std::uint64_t IdentityOf(const std::uint8_t* bytes, std::size_t length) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
  std::size_t at = 0;
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0x100000001B3ull;
    hash ^= hash >> 29;
  };
  for (; at + 8 <= length; at += 8) mix(GetU64LE(bytes + at));
  std::uint64_t tail = 0;
  for (std::size_t i = 0; at + i < length; ++i) tail |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
  mix(tail);
  return hash;
}

std::uint32_t FirstNumber() {
  // Numbers differ from one opening to the next, so that records an earlier opening left behind
  // the header never pass for this statement's (invariant J3 in docs/file-format.md).
  std::random_device seed;
  return static_cast<std::uint32_t>(seed());
}

struct Record {
  std::uint32_t offset;
  std::uint32_t size;
  const std::uint8_t* old;
};

// What the first bytes of a journal hold.
enum class Found {
  kNothing,    // no statement: none began, or the one that did ended
  kStatement,  // a header that passes its checksum
  kDamaged,    // a header that is neither cleared nor whole
};

// A statement's header: its layout and its 44 bytes. A statement writes its magic last, in a
// write of its own, and its end clears the header in one write whose first bytes are the magic:
// a zero magic is a statement that never began or one that ended, whatever follows it, and a
// magic with a header that does not pass its checksum was written whole and damaged since
// (invariants J2 and J6 in docs/file-format.md).
struct Header {
  Layout layout = Layout::kUnits;
  std::uint8_t bytes[ZpoJournal::kHeaderSize] = {};
};

struct Magic {
  const std::uint8_t* bytes;
  Layout layout;
};
constexpr Magic kMagics[] = {{kMagic, Layout::kUnits}, {kMagicLanes, Layout::kLanes}, {kMagicBefore, Layout::kBefore}};

Found ReadHeader(const std::vector<std::uint8_t>& bytes, Header* header) {
  const std::size_t word = std::min<std::size_t>(bytes.size(), 4);
  if (std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(word),
                  [](std::uint8_t byte) { return byte == 0; })) {
    return Found::kNothing;
  }
  if (bytes.size() < ZpoJournal::kHeaderSize) return Found::kDamaged;
  std::memcpy(header->bytes, bytes.data(), ZpoJournal::kHeaderSize);
  for (const Magic& magic : kMagics) {
    if (std::memcmp(header->bytes, magic.bytes, 4) != 0) continue;
    header->layout = magic.layout;
    return GetU32LE(header->bytes + 40) == HeaderChecksum(magic.layout, header->bytes) ? Found::kStatement
                                                                                       : Found::kDamaged;
  }
  return Found::kDamaged;
}

// Whether a whole record of the statement `number` starts at `at`, in the layout (invariant J3 in
// docs/file-format.md).
bool RecordAt(const std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t number, Layout layout) {
  if (bytes.size() - at < ZpoJournal::kRecordHead) return false;
  const std::uint8_t* head = bytes.data() + at;
  const std::uint32_t size = GetU32LE(head + 8);
  return GetU32LE(head) == number && size <= bytes.size() - at - ZpoJournal::kRecordHead &&
         (layout != Layout::kUnits || GetU32LE(head + 4) % ZpoJournal::kHashUnit == 0) &&
         GetU32LE(head + 12) == RecordChecksum(layout, head, head + ZpoJournal::kRecordHead, size);
}

// The records of the header's statement, up to the first that is not one of them; answers where
// that one starts.
std::size_t ReadRecords(const std::vector<std::uint8_t>& bytes, const Header& header, std::vector<Record>* records) {
  const std::uint32_t number = GetU32LE(header.bytes + 4);
  std::size_t at = ZpoJournal::kHeaderSize;
  while (RecordAt(bytes, at, number, header.layout)) {
    const std::uint8_t* head = bytes.data() + at;
    records->push_back({GetU32LE(head + 4), GetU32LE(head + 8), head + ZpoJournal::kRecordHead});
    at += ZpoJournal::kRecordHead + GetU32LE(head + 8);
  }
  return at;
}

// The file as the statement began: as it is now, cut or grown to `length` (a file the statement
// cut shorter has the rest in the journal), the old bytes laid over it.
ZPO_ERR FileBefore(ZPO_KIND kind, ZpoFileRef database, std::uint32_t length, const std::vector<Record>& records,
                   std::vector<std::uint8_t>* bytes) {
  if (ZPO_ERR err = ReadWhole(kind, database, bytes)) return err;
  try {
    bytes->resize(length, 0);
  } catch (const std::bad_alloc&) {
    return ZPO_ERR_NO_MEMORY;
  }
  for (const Record& record : records) {
    if (record.offset >= length) continue;
    std::memcpy(bytes->data() + record.offset, record.old, std::min(record.size, length - record.offset));
  }
  return ZPO_ERR_NONE;
}

// Whether the journal's statement leads back to the file the open holds: laid over it, its old
// bytes give the checksum the header took as the statement began, which names that file's bytes
// wherever it lies now (a copy, a move or a restored backup of the file together with its
// journal). The checksum covers every byte of a file the container maps, and then settles it.
// Of a card file it covers the header and the tables; there the record that ends the ones read
// is damage when it is the statement's (it carries the number, or passes its checksum with it)
// unless it holds the complement of the number that a write stopped before its first word
// leaves (see Flush), and so is any record of the statement past the ones read whose old bytes
// the file no longer holds (the file was changed where the records read do not reach).
ZPO_ERR LeadsBack(ZPO_KIND kind, ZpoFileRef database, const std::vector<std::uint8_t>& journal, const Header& header,
                  const std::vector<Record>& records, std::size_t stop, bool* leads) {
  *leads = false;
  const std::uint32_t startLength = GetU32LE(header.bytes + 8);
  const std::uint32_t covered = GetU32LE(header.bytes + 12);
  const bool whole = covered == kWholeFile;
  if (!whole && (covered > ZpoJournal::kIdentityLimit || covered > startLength)) return ZPO_ERR_NONE;
  std::vector<std::uint8_t> bytes;
  if (ZPO_ERR err = FileBefore(kind, database, startLength, records, &bytes)) return err;
  const std::uint64_t identity = whole ? WholeHashOf(header.layout, bytes.data(), startLength)
                                       : IdentityOf(bytes.data(), covered);
  if (identity != GetU64LE(header.bytes + 16)) return ZPO_ERR_NONE;
  if (!whole) {
    const std::uint32_t number = GetU32LE(header.bytes + 4);
    if (header.layout == Layout::kUnits && journal.size() - stop >= ZpoJournal::kRecordHead &&
        GetU32LE(journal.data() + stop) != ~number) {
      // Not a write stopped before its word: the record there is the statement's, damaged, if
      // it carries the number or passes its checksum once it does.
      std::vector<std::uint8_t> renumbered(journal.begin() + static_cast<std::ptrdiff_t>(stop), journal.end());
      PutU32LE(renumbered.data(), number);
      if (GetU32LE(journal.data() + stop) == number || RecordAt(renumbered, 0, number, header.layout)) {
        return ZPO_ERR_NONE;
      }
    }
    std::vector<std::uint8_t> now;  // the file as it is, read at the first such record
    for (std::size_t at = stop + 1; at + ZpoJournal::kRecordHead <= journal.size(); ++at) {
      if (GetU32LE(journal.data() + at) != number || !RecordAt(journal, at, number, header.layout)) continue;
      const std::uint32_t offset = GetU32LE(journal.data() + at + 4);
      if (offset >= startLength) continue;
      const std::uint32_t inFile = std::min(GetU32LE(journal.data() + at + 8), startLength - offset);
      if (now.empty()) {
        if (ZPO_ERR err = ReadWhole(kind, database, &now)) return err;
        try {
          now.resize(std::max<std::size_t>(now.size(), startLength), 0);
        } catch (const std::bad_alloc&) {
          return ZPO_ERR_NO_MEMORY;
        }
      }
      if (std::memcmp(now.data() + offset, journal.data() + at + ZpoJournal::kRecordHead, inFile) != 0) {
        return ZPO_ERR_NONE;
      }
    }
  }
  *leads = true;
  return ZPO_ERR_NONE;
}

// Whether the journal's header names the open database file by its volume and index.
bool SameFile(ZPO_KIND kind, ZpoFileRef database, const Header& header) {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  return zpoFileIdentity(kind, database, &volume, &index) == ZPO_ERR_NONE && GetU64LE(header.bytes + 24) == volume &&
         GetU64LE(header.bytes + 32) == index;
}

}  // namespace

bool ZpoJournal::HoldsStatement(const std::vector<std::uint8_t>& journal) {
  Header header;
  return ReadHeader(journal, &header) != Found::kNothing;
}

ZpoJournal::ZpoJournal(ZPO_KIND kind, std::uint16_t volume, const char* databasePath)
    : kind_(kind), volume_(volume), path_(PathOf(databasePath)), number_(FirstNumber()) {}

std::uint64_t ZpoJournal::UnitHash(std::uint64_t unit, const std::uint8_t* bytes, std::uint32_t length) {
  if (length >= kHashUnit) return LaneHash(bytes, kHashUnit, unit);
  std::uint8_t padded[kHashUnit] = {};  // the file's last unit
  std::memcpy(padded, bytes, length);
  return LaneHash(padded, kHashUnit, unit);
}

std::uint64_t ZpoJournal::WholeHash(const std::uint8_t* bytes, std::uint64_t length) { return SumUnits(0, bytes, length); }

std::uint64_t ZpoJournal::UnitsHash(std::uint64_t firstUnit, const std::uint8_t* bytes, std::uint64_t length,
                                    std::uint64_t* each) {
  return SumUnits(firstUnit, bytes, length, each);
}

std::uint64_t ZpoJournal::ListedUnitsHash(const std::uint8_t* file, const std::uint64_t* units, std::size_t count,
                                          std::uint64_t* hashes) {
  return SumWholeUnits(WholeUnits{file, 0, units, hashes}, count);
}

ZPO_ERR ZpoJournal::Make(ZPO_KIND kind, std::uint16_t volume, const char* databasePath, ZpoFileRef database,
                         std::uint32_t identityLength, std::unique_ptr<ZpoJournal>* made) {
  std::unique_ptr<ZpoJournal> journal(new (std::nothrow) ZpoJournal(kind, volume, databasePath));
  if (!journal) return ZPO_ERR_NO_MEMORY;
  if (zpoFileIdentity(kind, database, &journal->fileVolume_, &journal->fileIndex_) != ZPO_ERR_NONE) {
    return ZPO_ERR_FAILED;
  }
  journal->identityLength_ = std::min(identityLength, kIdentityLimit);
  *made = std::move(journal);
  return ZPO_ERR_NONE;
}

ZpoJournal::~ZpoJournal() {
  if (!open_) return;
  zpoFileUnmap(&map_);
  (void)zpoFileClose(kind_, file_);
  // A statement whose header is still there is undone by the next open.
  if (!written_) (void)zpoFileDelete(kind_, volume_, path_.c_str());
}

std::string ZpoJournal::PathOf(const char* databasePath) { return std::string(databasePath) + "-journal"; }

ZPO_ERR ZpoJournal::Discard(ZPO_KIND kind, std::uint16_t volume, const char* databasePath) {
  const std::string path = PathOf(databasePath);
  bool exists = false;
  if (zpoFileExists(kind, volume, path.c_str(), &exists) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  if (!exists) return ZPO_ERR_NONE;
  return zpoFileDelete(kind, volume, path.c_str()) == ZPO_ERR_NONE ? ZPO_ERR_NONE : ZPO_ERR_FAILED;
}

ZPO_ERR ZpoJournal::Follow(ZPO_KIND kind, const char* from, const char* to) {
  const std::string moving = PathOf(from);
  bool exists = false;
  if (zpoFileExists(kind, 0, moving.c_str(), &exists) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  if (!exists) return Discard(kind, 0, to);
  return zpoFileRename(kind, moving.c_str(), PathOf(to).c_str()) == ZPO_ERR_NONE ? ZPO_ERR_NONE : ZPO_ERR_FAILED;
}

ZPO_ERR ZpoJournal::Recover(ZPO_KIND kind, std::uint16_t volume, const char* databasePath, ZpoFileRef database,
                            std::string* refusal) {
  const std::string path = PathOf(databasePath);
  bool exists = false;
  if (zpoFileExists(kind, volume, path.c_str(), &exists) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  if (!exists) return ZPO_ERR_NONE;
  ZpoFileRef file;
  if (zpoFileOpen(kind, volume, path.c_str(), &file) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  std::vector<std::uint8_t> bytes;
  ZPO_ERR err = ReadWhole(kind, file, &bytes);
  Header header;
  const Found found = err == ZPO_ERR_NONE ? ReadHeader(bytes, &header) : Found::kNothing;
  bool leads = false;
  std::vector<Record> records;
  if (err == ZPO_ERR_NONE && found == Found::kStatement) {
    const std::size_t stop = ReadRecords(bytes, header, &records);
    err = LeadsBack(kind, database, bytes, header, records, stop, &leads);
  }
  if (err == ZPO_ERR_NONE && found != Found::kNothing && !leads) {
    // Half a statement may be in the file, and nothing tells which half: the file is not read
    // as whole, and both stay as they are for whoever can tell (a file replaced behind the
    // engine's back under the name of one stopped in a statement comes here too; invariant J4
    // in docs/file-format.md).
    (void)zpoFileClose(kind, file);
    if (refusal) {
      const char* why = found == Found::kDamaged           ? "is damaged"
                        : SameFile(kind, database, header) ? "does not lead back to it"
                                                           : "was written beside another file and does not lead back to it";
      *refusal = std::string(databasePath) + " may be half changed: the rollback journal " + path + " " + why +
                 "; both are kept as they are";
    }
    return ZPO_ERR_FAILED;
  }
  if (err == ZPO_ERR_NONE && leads) {
    for (const Record& record : records) {
      err = WriteFileAt(kind, database, record.offset, record.old, record.size);
      if (err != ZPO_ERR_NONE) break;
    }
    if (err == ZPO_ERR_NONE && zpoFileResize(kind, database, GetU32LE(header.bytes + 8)) != ZPO_ERR_NONE) {
      err = ZPO_ERR_FAILED;
    }
    // Cleared only once the database holds the old bytes: stopped before, the next open does
    // all of it again (invariant J5 in docs/file-format.md).
    if (err == ZPO_ERR_NONE) {
      const std::uint8_t cleared[kHeaderSize] = {};
      err = WriteFileAt(kind, file, 0, cleared, kHeaderSize);
    }
  }
  (void)zpoFileClose(kind, file);  // nothing written is lost by a failed close
  if (err != ZPO_ERR_NONE) return err;
  return zpoFileDelete(kind, volume, path.c_str()) == ZPO_ERR_NONE ? ZPO_ERR_NONE : ZPO_ERR_FAILED;
}

void ZpoJournal::Begin(std::uint64_t fileLength) {
  if (depth_++ > 0) return;
  direct_ = kind_ == ZPO_KIND_DESKTOP && !unmappable_;
  directEnd_ = kHeaderSize;
  startLength_ = std::min(fileLength, kLargestOffset);
  identityWhole_ = false;
  identified_ = false;
  identity_ = 0;
  keptHash_ = 0;
}

void ZpoJournal::Identify(std::uint64_t wholeHash) {
  identityWhole_ = true;
  identified_ = true;
  identity_ = wholeHash;
}

inline std::uint64_t ZpoJournal::NextUnit(std::uint64_t unit, std::uint64_t stop, bool kept) const {
  while (unit < stop) {
    std::uint64_t word = kept_[unit / 64];
    if (!kept) word = ~word;
    word >>= unit % 64;
    if (word != 0) return std::min(stop, unit + static_cast<std::uint64_t>(std::countr_zero(word)));
    unit = (unit / 64 + 1) * 64;
  }
  return stop;
}

inline void ZpoJournal::MarkKept(std::uint64_t from, std::uint64_t to) {
  keptFrom_ = std::min<std::size_t>(keptFrom_, from / 64);
  keptTo_ = std::max<std::size_t>(keptTo_, (to + 63) / 64);
  while (from < to) {
    const std::uint64_t wordEnd = std::min(to, (from / 64 + 1) * 64);
    const std::uint64_t bits = wordEnd - from;
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << bits) - 1);
    kept_[from / 64] |= mask << (from % 64);
    from = wordEnd;
  }
}

ZPO_ERR ZpoJournal::Keep(const Range* ranges, std::size_t count, const Reader& read,
                         const std::uint64_t* unitHashes) {
  return KeepWith(ranges, count, read, unitHashes);
}

ZPO_ERR ZpoJournal::KeepMapped(const Range* ranges, std::size_t count, const std::uint8_t* view, std::uint64_t length,
                               const std::uint64_t* unitHashes) {
  // A read past the file's end fails, as the short read of the file would.
  return KeepWith(
      ranges, count,
      [view, length](std::uint64_t at, void* into, std::uint32_t size) -> ZPO_ERR {
        if (at > length || size > length - at) return ZPO_ERR_FAILED;
        if (size) std::memcpy(into, view + at, size);
        return ZPO_ERR_NONE;
      },
      unitHashes);
}

template <class Read>
ZPO_ERR ZpoJournal::KeepWith(const Range* ranges, std::size_t count, const Read& read,
                             const std::uint64_t* unitHashes) {
  // A change outside every statement, or after one left to be undone, could not be undone.
  if (depth_ == 0 || held_) return ZPO_ERR_FAILED;
  if (!identified_) {
    const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(identityLength_, startLength_));
    std::vector<std::uint8_t> first;
    try {
      first.resize(length);
    } catch (const std::bad_alloc&) {
      return ZPO_ERR_NO_MEMORY;
    }
    if (ZPO_ERR err = read(0, first.data(), length)) return err;
    identity_ = IdentityOf(first.data(), length);
    identified_ = true;
  }
  const std::uint64_t units = (startLength_ + kUnit - 1) / kUnit;
  // Room for every range's units as one record each, taken once: a write spread over the file
  // (a row list's hundreds of pieces) would otherwise grow the records a piece at a time.
  std::size_t at = RecordsEnd();  // where the next record starts
  std::uint64_t room = at;
  // (At most: a range's bytes below the starting length, reaching into one unit more at either
  // end. A cut names everything from the new length on, and only what the file held is kept.)
  for (const Range* range = ranges; range != ranges + count; ++range) {
    const std::uint64_t end = std::min(range->offset + range->length, startLength_);
    if (range->offset < end) room += end - range->offset + (2 * kUnit + kRecordHead);
  }
  try {
    if (kept_.size() * 64 < units) kept_.resize((units + 63) / 64, 0);
    if (!direct_ && room > records_.capacity()) {
      records_.reserve(std::max<std::uint64_t>(room, 2 * records_.capacity()));
    }
  } catch (const std::bad_alloc&) {
    return ZPO_ERR_NO_MEMORY;
  }
  // Records that fit in the side file and its map as they are go straight in, their end set
  // once the call is done (or fails); else each record lengthens them as far as it needs, so
  // that the side file grows as it would record by record.
  const bool roomy = direct_ && (room <= directEnd_ || (room <= fileLength_ && room <= map_.size));
  // What every record reads of the journal, held apart from it: the records are bytes, which
  // the compiler would otherwise take to change any of it.
  std::uint8_t* const roomAt = roomy ? RecordBytes() : nullptr;
  const std::uint32_t number = number_;
  const std::uint64_t startLength = startLength_;
  const bool whole = identityWhole_;
  // In the side file the first record past the ones flushed waits for Flush to vouch for it
  // (records that lengthen the journal as they go may leave the map for records_ on the way).
  const std::size_t waiting = direct_ && written_ ? flushed_ : SIZE_MAX;
  const auto waits = [&] { return roomy ? at == waiting : direct_ && written_ && at == flushed_; };
  std::uint64_t keptHash = 0;
  // Keeps the units [unit, runEnd), none of them kept yet, as one record at `at`.
  const auto keepRun = [&](std::uint64_t unit, std::uint64_t runEnd) -> ZPO_ERR {
    const std::uint64_t from = unit * kUnit;
    const std::uint64_t to = std::min(runEnd * kUnit, startLength);
    const auto size = static_cast<std::uint32_t>(to - from);
    if (!roomy) {
      if (ZPO_ERR err = SetRecordsEnd(at + kRecordHead + size)) return err;
    }
    std::uint8_t* head = (roomy ? roomAt : RecordBytes()) + at;
    std::uint8_t* old = head + kRecordHead;
    if (ZPO_ERR err = read(from, old, size)) {
      if (!roomy) (void)SetRecordsEnd(at);  // shorter: never fails
      return err;
    }
    // One pass over the old bytes serves the record's checksum and the file's, none when the
    // units' checksums are known.
    std::uint64_t unitSum = 0;
    if (unitHashes) {
      // Two at a time: a run is a few units, too short for the vector loop a plain sum becomes.
      std::uint64_t next = unit;
      for (; next + 2 <= runEnd; next += 2) unitSum += unitHashes[next] + unitHashes[next + 1];
      if (next < runEnd) unitSum += unitHashes[next];
#ifndef NDEBUG
      // Checked builds sum the old bytes too and stop on a known checksum that went stale.
      if (unitSum != SumUnits(unit, old, size)) std::abort();
#endif
    } else {
      unitSum = SumUnits(unit, old, size);
    }
    PutRecordHead(head, number, static_cast<std::uint32_t>(from), size, unitSum);
    if (waits()) PutU32LE(head, ~number);
    if (whole) keptHash += unitSum;
    at += kRecordHead + size;
    return ZPO_ERR_NONE;
  };
  std::uint64_t* const marks = kept_.data();
  std::size_t marksFrom = SIZE_MAX;  // the words of marks the call set at once: [marksFrom, marksTo)
  std::size_t marksTo = 0;
  ZPO_ERR err = ZPO_ERR_NONE;
  for (const Range* range = ranges; range != ranges + count && err == ZPO_ERR_NONE; ++range) {
    const std::uint64_t end = std::min(range->offset + range->length, startLength);
    if (range->length == 0 || range->offset >= end) continue;
    const std::uint64_t stop = (end - 1) / kUnit + 1;  // one past the last unit
    std::uint64_t unit = range->offset / kUnit;
    // A range within one word of marks that has none of its units kept (a piece of a few units,
    // mostly) is one record, told and marked with one mask.
    const std::uint64_t word = unit / 64;
    if (word == (stop - 1) / 64) {
      const std::uint64_t bits = stop - unit;
      const std::uint64_t mask = (bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1) << (unit % 64);
      if ((marks[word] & mask) == 0) {
        if ((err = keepRun(unit, stop)) != ZPO_ERR_NONE) break;
        marks[word] |= mask;
        marksFrom = std::min<std::size_t>(marksFrom, word);
        marksTo = std::max<std::size_t>(marksTo, word + 1);
        continue;
      }
    }
    while ((unit = NextUnit(unit, stop, false)) < stop) {
      // A run of units not kept yet becomes one record.
      const std::uint64_t runEnd = NextUnit(unit, stop, true);
      if ((err = keepRun(unit, runEnd)) != ZPO_ERR_NONE) break;
      MarkKept(unit, runEnd);
      unit = runEnd;
    }
  }
  // Whatever was kept before a failure stays kept, as the records that hold it.
  keptHash_ += keptHash;
  keptFrom_ = std::min(keptFrom_, marksFrom);
  keptTo_ = std::max(keptTo_, marksTo);
  if (roomy) directEnd_ = at;
  return err;
}

ZPO_ERR ZpoJournal::OpenFile() {
  if (open_) return ZPO_ERR_NONE;
  // Any journal of this name was undone and deleted by the open of its database.
  if (zpoFileCreate(kind_, volume_, path_.c_str()) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  if (zpoFileOpen(kind_, volume_, path_.c_str(), &file_) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  open_ = true;
  fileLength_ = 0;
  if (kind_ == ZPO_KIND_DESKTOP && zpoFileLength(kind_, file_, &fileLength_) != ZPO_ERR_NONE) unmappable_ = true;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoJournal::Reach(std::uint64_t end) {
  // A desktop journal is written through a map of its own, as the database is: a statement's
  // writes to it cost no system call each. The side file grows ahead of the writes in steps (its
  // bytes past the records are an earlier statement's or zeros, which a read stops at) and the
  // map reaches past its end, so that neither changes at most statements.
  constexpr std::uint64_t kGrowth = 64u << 10;
  constexpr std::uint64_t kLeastMap = 1u << 20;
  if (end > fileLength_) {
    const std::uint64_t grown = std::min((end + kGrowth - 1) / kGrowth * kGrowth, kLargestOffset);
    if (zpoFileResize(kind_, file_, static_cast<std::uint32_t>(grown)) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
    fileLength_ = grown;
  }
  if (end > map_.size) {
    // The new map sees what was written through the old one, which goes only once it is there.
    ZpoFileMap larger;
    if (zpoFileMap(kind_, file_, std::max(fileLength_ * 2, kLeastMap), &larger) != ZPO_ERR_NONE) {
      unmappable_ = true;
      return ZPO_ERR_FAILED;
    }
    zpoFileUnmap(&map_);
    map_ = larger;
  }
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoJournal::WriteAt(std::uint32_t offset, const void* bytes, std::uint32_t length) {
  if (kind_ != ZPO_KIND_DESKTOP || unmappable_) return WriteFileAt(kind_, file_, offset, bytes, length);
  if (ZPO_ERR err = Reach(static_cast<std::uint64_t>(offset) + length)) {
    // Without a map the file calls do the same; records in the map stay there (see SetRecordsEnd).
    if (!unmappable_ || direct_) return err;
    zpoFileUnmap(&map_);
    return WriteFileAt(kind_, file_, offset, bytes, length);
  }
  std::uint32_t done = 0;
  if (zpoFileWriteMapped(map_, offset, length, bytes, &done) != ZPO_ERR_NONE || done != length) return ZPO_ERR_FAILED;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoJournal::SetRecordsEnd(std::size_t end) {
  if (direct_) {
    if (end <= directEnd_ || (end <= fileLength_ && end <= map_.size)) {
      directEnd_ = end;
      return ZPO_ERR_NONE;
    }
    if (ZPO_ERR err = OpenFile()) return err;
    if (!unmappable_) {
      if (end > kLargestOffset) return ZPO_ERR_FAILED;
      const ZPO_ERR err = Reach(end);
      if (err == ZPO_ERR_NONE) directEnd_ = end;
      if (!unmappable_) return err;
    }
    if (ZPO_ERR err = LeaveMap()) return err;
  }
  try {
    records_.resize(end);
  } catch (const std::bad_alloc&) {
    return ZPO_ERR_NO_MEMORY;
  }
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoJournal::LeaveMap() {
  try {
    records_.resize(directEnd_);
  } catch (const std::bad_alloc&) {
    return ZPO_ERR_NO_MEMORY;
  }
  if (directEnd_ > kHeaderSize) std::memcpy(records_.data() + kHeaderSize, map_.view + kHeaderSize, directEnd_ - kHeaderSize);
  // records_ holds the first record past the ones flushed with its own number (Flush puts the
  // complement in the side file).
  if (written_ && directEnd_ > flushed_) PutU32LE(records_.data() + flushed_, number_);
  zpoFileUnmap(&map_);
  direct_ = false;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoJournal::Flush(bool always) {
  const std::size_t from = written_ ? flushed_ : 0;
  if (RecordsEnd() == (written_ ? flushed_ : kHeaderSize) && (written_ || !always)) return ZPO_ERR_NONE;
  if (depth_ == 0 || held_) return ZPO_ERR_FAILED;
  if (ZPO_ERR err = OpenFile()) return err;
  if (RecordsEnd() > kLargestOffset) return ZPO_ERR_FAILED;
  // A header alone (a file growing) still needs the map.
  if (direct_ && !written_ && RecordsEnd() == kHeaderSize) {
    if (ZPO_ERR err = SetRecordsEnd(kHeaderSize + 1)) return err;
    if (ZPO_ERR err = SetRecordsEnd(kHeaderSize)) return err;
  }
  std::uint8_t header[kHeaderSize] = {};
  if (!written_) {
    std::memcpy(header, kMagic, 4);
    PutU32LE(header + 4, number_);
    PutU32LE(header + 8, static_cast<std::uint32_t>(startLength_));
    PutU32LE(header + 12, identityWhole_ ? kWholeFile
                                         : static_cast<std::uint32_t>(std::min<std::uint64_t>(identityLength_, startLength_)));
    PutU64LE(header + 16, identity_);
    PutU64LE(header + 24, fileVolume_);
    PutU64LE(header + 32, fileIndex_);
    PutU32LE(header + 40, HeaderChecksum(Layout::kLanes, header));
    if (!direct_) std::memcpy(records_.data(), header, kHeaderSize);
  }
  // The first word (the header's magic, else the first record's number) goes last, in a write
  // of its own: the bytes go first with it zero (a number its complement), so that a stop
  // anywhere before the word leaves the statement's records ending there, and a word that is
  // there vouches for every byte written with it (see Recover; invariant J2 in
  // docs/file-format.md). Records written straight into the map are there already, the first
  // past the ones flushed with its number's complement.
  const auto at = static_cast<std::uint32_t>(from);
  std::uint8_t word[4];
  ZPO_ERR err = ZPO_ERR_NONE;
  if (direct_) {
    if (written_) {
      PutU32LE(word, number_);
    } else {
      std::memcpy(word, header, 4);
      PutU32LE(header, 0);
      err = WriteAt(0, header, kHeaderSize);
    }
  } else {
    std::uint8_t* first = records_.data() + from;
    std::memcpy(word, first, 4);
    PutU32LE(first, written_ ? ~number_ : 0);
    err = WriteAt(at, first, static_cast<std::uint32_t>(records_.size() - from));
    std::memcpy(first, word, 4);
  }
  if (err == ZPO_ERR_NONE) err = WriteAt(at, word, 4);
  if (err != ZPO_ERR_NONE) return err;
  written_ = true;
  flushed_ = RecordsEnd();
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoJournal::ClearHeader() {
  const std::uint8_t cleared[kHeaderSize] = {};
  return WriteAt(0, cleared, kHeaderSize);
}

void ZpoJournal::Reset() {
  records_.resize(kHeaderSize);
  directEnd_ = kHeaderSize;
  flushed_ = 0;
  written_ = false;
  identified_ = false;
  keptHash_ = 0;
  // Only the words a statement marked: a statement of a few units leaves the rest of a large
  // file's marks alone.
  if (keptFrom_ < keptTo_) std::fill(kept_.data() + keptFrom_, kept_.data() + keptTo_, 0);
  keptFrom_ = SIZE_MAX;
  keptTo_ = 0;
  ++number_;
  depth_ = 0;
}

// Invariant J6 in docs/file-format.md.
ZPO_ERR ZpoJournal::End() {
  if (depth_ == 0) return ZPO_ERR_FAILED;
  if (depth_ > 1) {
    --depth_;
    return ZPO_ERR_NONE;
  }
  if (held_) return ZPO_ERR_FAILED;
  if (written_) {
    if (ZPO_ERR err = ClearHeader()) return err;
  }
  Reset();
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoJournal::EachKept(const OldBytes& apply) const {
  return EachRecord([&](std::uint32_t offset, const std::uint8_t* bytes, std::uint32_t length) {
    return apply(offset, bytes, length);
  });
}

ZPO_ERR ZpoJournal::EndUndone() {
  if (depth_ == 0 || held_) return ZPO_ERR_FAILED;
  if (written_) {
    if (ZPO_ERR err = ClearHeader()) return err;
  }
  if (open_) {
    open_ = false;
    zpoFileUnmap(&map_);
    // Once cleared the side file undoes nothing: a close or delete that fails loses nothing.
    (void)zpoFileClose(kind_, file_);
    (void)zpoFileDelete(kind_, volume_, path_.c_str());
  }
  Reset();
  return ZPO_ERR_NONE;
}

void ZpoJournal::Hold() {
  held_ = true;
  depth_ = 0;
  records_.clear();
  records_.shrink_to_fit();
  direct_ = false;
  directEnd_ = kHeaderSize;
  flushed_ = 0;
}
