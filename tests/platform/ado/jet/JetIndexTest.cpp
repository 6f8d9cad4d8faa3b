// The primary-key index of a table that fills many pages, decoded from the file as another reader
// would walk it: from the root down, and along the leaf chain.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/Bytes.h"
#include "platform/ado/jet/JetWriter.h"
#include "tests/platform/ado/jet/JetSample.h"

namespace jet::test {
namespace {

using base::bytes::GetU16LE;
using base::bytes::GetU32BE;
using base::bytes::GetU32LE;

constexpr std::size_t kPage = 4096;

struct Entry {
  std::vector<std::uint8_t> key;
  std::uint32_t dataPage = 0;
  unsigned row = 0;
  std::uint32_t child = 0;
};

// The entries of one index page: each ends where the page's bit mask (from 0x1B) has a bit set,
// counted from 0x1E0.
std::vector<Entry> Entries(const std::uint8_t* p, bool leaf) {
  std::vector<Entry> out;
  std::size_t start = 0x1E0;
  for (std::size_t bit = 1; 0x1E0 + bit <= kPage; ++bit) {
    if (!(p[0x1B + bit / 8] & (1u << (bit % 8)))) continue;
    const std::size_t end = 0x1E0 + bit;
    Entry e;
    const std::size_t pointerAt = end - (leaf ? 4 : 8);
    e.key.assign(p + start, p + pointerAt);
    e.dataPage = GetU32BE(p + pointerAt) >> 8;
    e.row = p[pointerAt + 3];
    if (!leaf) e.child = GetU32BE(p + end - 4);
    out.push_back(e);
    start = end;
  }
  return out;
}

struct Walked {
  std::uint32_t tdef = 0;
  std::vector<Entry> entries;  // the leaf entries, reached from the root
  std::size_t leaves = 0;
};

// Walks the one user table's index from the root down, and checks the leaf chain against it.
void Walk(const std::vector<std::uint8_t>& file, Walked* out) {
  auto page = [&file](std::uint32_t n) { return file.data() + static_cast<std::size_t>(n) * kPage; };

  // The user table's definition, and in it the root of its one index.
  std::uint32_t tdef = 0;
  for (std::uint32_t n = 1; n < file.size() / kPage; ++n) {
    if (page(n)[0] == 0x02 && page(n)[40] == 0x4E) tdef = n;
  }
  ASSERT_NE(tdef, 0u);
  out->tdef = tdef;
  const std::uint8_t* t = page(tdef);
  ASSERT_EQ(GetU32LE(t + 51), 1u);
  const unsigned columns = GetU16LE(t + 45);
  std::size_t pos = 63 + 12 + 25 * columns;
  for (unsigned c = 0; c < columns; ++c) pos += 2 + GetU16LE(t + pos);
  EXPECT_EQ(GetU16LE(t + pos + 4), 0u);  // keyed on the first column
  EXPECT_EQ(GetU16LE(t + pos + 7), 0xFFFFu);
  const std::uint32_t root = GetU32LE(t + pos + 4 + 30 + 4);

  // Down from the root: intermediate pages name their children; each child's last key is the
  // key of its entry above.
  std::vector<Entry>& viaTree = out->entries;
  std::vector<std::uint32_t> leavesViaTree;
  std::function<void(std::uint32_t, int)> descend = [&](std::uint32_t n, int depth) {
    ASSERT_LT(depth, 5);
    const std::uint8_t* p = page(n);
    ASSERT_EQ(GetU32LE(p + 4), tdef);
    if (p[0] == 0x04) {
      leavesViaTree.push_back(n);
      for (const Entry& e : Entries(p, true)) viaTree.push_back(e);
      return;
    }
    ASSERT_EQ(p[0], 0x03);
    for (const Entry& e : Entries(p, false)) {
      descend(e.child, depth + 1);
      EXPECT_EQ(viaTree.back().key, e.key);
    }
  };
  descend(root, 0);
  out->leaves = leavesViaTree.size();
  ASSERT_FALSE(leavesViaTree.empty());

  // Along the leaf chain from the first leaf: the same leaves, linked both ways.
  std::vector<std::uint32_t> leavesViaChain;
  std::uint32_t previous = 0;
  for (std::uint32_t n = leavesViaTree.front(); n != 0; n = GetU32LE(page(n) + 12)) {
    EXPECT_EQ(GetU32LE(page(n) + 8), previous);
    leavesViaChain.push_back(n);
    previous = n;
  }
  EXPECT_EQ(leavesViaChain, leavesViaTree);
}

TEST(JetIndex, EveryRowIsReachableInKeyOrderFromTheRootAndAlongTheLeaves) {
  constexpr int kRows = 6000;
  std::vector<std::uint8_t> file;
  std::string error;
  ASSERT_TRUE(EncodeDatabase(Big(kRows), NameCheck::kAccessRules, &file, &error)) << error;
  auto page = [&file](std::uint32_t n) { return file.data() + static_cast<std::size_t>(n) * kPage; };
  Walked walked;
  ASSERT_NO_FATAL_FAILURE(Walk(file, &walked));
  ASSERT_GT(walked.leaves, 1u);
  const std::uint32_t tdef = walked.tdef;
  const std::vector<Entry>& viaTree = walked.entries;

  // One entry per row, ascending, each pointing at the row whose ID it holds.
  ASSERT_EQ(viaTree.size(), static_cast<std::size_t>(kRows));
  std::set<std::int32_t> ids;
  for (std::size_t i = 0; i < viaTree.size(); ++i) {
    const Entry& e = viaTree[i];
    if (i) {
      EXPECT_LT(viaTree[i - 1].key, e.key);
    }
    ASSERT_EQ(e.key.size(), 5u);
    EXPECT_EQ(e.key[0], 0x7F);
    const std::uint8_t* d = page(e.dataPage);
    ASSERT_EQ(d[0], 0x01);
    ASSERT_EQ(GetU32LE(d + 4), tdef);
    ASSERT_LT(e.row, GetU16LE(d + 12));
    const std::size_t row = GetU16LE(d + 14 + 2 * e.row) & 0x1FFF;
    const auto id = static_cast<std::int32_t>(GetU32LE(d + row + 2));
    EXPECT_EQ(GetU32BE(e.key.data() + 1), static_cast<std::uint32_t>(id) ^ 0x80000000u) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(*ids.begin(), -kRows / 2);
}

// Two-letter text keys make entries of 8 bytes, so that the first leaf is filled to its very last
// byte: the entry that ends there is still found.
TEST(JetIndex, AnEntryEndingAtThePageEndIsKept) {
  Database db;
  Table t;
  t.name = "Pairs";
  t.columns = {{"Code", ColumnType::kText, 2, true, false}};
  t.primaryKey = {"Code"};
  for (char a = 'a'; a <= 'z'; ++a) {
    for (char b = 'a'; b <= 'z'; ++b) t.rows.push_back({std::string{a, b}});
  }
  db.tables.push_back(t);
  std::vector<std::uint8_t> file;
  std::string error;
  ASSERT_TRUE(EncodeDatabase(db, NameCheck::kAccessRules, &file, &error)) << error;
  Walked walked;
  ASSERT_NO_FATAL_FAILURE(Walk(file, &walked));
  ASSERT_EQ(walked.entries.size(), t.rows.size());
  std::set<std::pair<std::uint32_t, unsigned>> rows;
  for (std::size_t i = 0; i < walked.entries.size(); ++i) {
    EXPECT_EQ(walked.entries[i].key.size(), 4u);  // flag, two letters, end
    if (i) {
      EXPECT_LT(walked.entries[i - 1].key, walked.entries[i].key);
    }
    rows.insert({walked.entries[i].dataPage, walked.entries[i].row});
  }
  EXPECT_EQ(rows.size(), t.rows.size());
}

}  // namespace
}  // namespace jet::test
