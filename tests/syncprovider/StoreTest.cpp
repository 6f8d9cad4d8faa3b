// The provider's COM objects as the host meets them: the class factory and the library's unload
// answer, the store's slots, the bytes of its objects, the folder's one item file and the object
// handler's packets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mfc/GdiInternals.h"
#include "platform/win/WinFile.h"
#include "syncprovider/ClassFactory.h"
#include "syncprovider/Folder.h"
#include "syncprovider/ObjHandler.h"
#include "syncprovider/ProviderModule.h"
#include "syncprovider/Store.h"
#include "tests/syncprovider/ProviderLog.h"
#include "tests/syncprovider/ProviderObjects.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::test {
namespace {

// The host's notify object: counts its references and what it was told.
class CountingNotify final : public IReplNotify {
 public:
  // The out pointer is cleared on refusal, as COM asks. The store gets the object as an
  // IReplNotify and has no other interface to find here.
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 0 and not at 1, so it equals the number of references the store holds at
  // that moment.
  ULONG AddRef() override { return ++references; }
  // Reaching 0 deletes nothing: the object is a local of the test, which goes on reading the
  // count.
  ULONG Release() override { return --references; }
  HRESULT SetStatusText(const char* text) override {
    texts.emplace_back(text ? text : "");
    return S_OK;
  }
  HRESULT GetWindow(UINT, HWND* window) override {
    *window = nullptr;
    return S_OK;
  }
  ULONG references = 0;
  std::vector<std::string> texts;
};

// The caller owns the returned folder and frees it through the store. GetFolderInfo refuses a null
// handler pointer and makes a new handler with each call, so a caller that wants none still gets
// one here. It is released at once, because a handler left over would keep the store alive.
HREPLFLD FolderOf(IReplStore* store, IUnknown** handler = nullptr) {
  HREPLFLD folder = nullptr;
  IUnknown* made = nullptr;
  EXPECT_EQ(store->GetFolderInfo("Trimvantage", &folder, &made), S_OK);
  if (handler)
    *handler = made;
  else if (made)
    made->Release();
  return folder;
}

// The item belongs to the caller, and the tests free it through the store's FreeObject. Without a
// time it has a FILETIME of zero.
CItemObject* Item(const char* name, FILETIME lastWrite = {}) {
  auto* item = new CItemObject;
  SetObjectName(item, name);
  item->lastWrite = lastWrite;
  return item;
}

// The same scale as WriteItemFile's seconds, so an item's time can be compared with the file's.
FILETIME FileTimeOf(std::int64_t seconds) { return win::FileTimeFromUnix(seconds, 0); }

class ProviderObjectsTest : public testing::Test {
 protected:
  ProviderObjectsTest() : log_(machine_) {}

  // The folder's item file, c:\sample.txt, with these bytes and this last-write time.
  void WriteItemFile(const std::string& bytes, std::int64_t seconds = 1000000000) {
    // The stream is a temporary and closes at the end of this statement. That has to come before
    // the time is set, because a later write would replace it with the current time.
    std::ofstream(ItemFile(), std::ios::binary) << bytes;
    // The first entry is the access time and the second the last write. A chosen time makes the
    // comparisons exact, which the clock would not.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, ItemFile().c_str(), times, 0), 0);
  }
  std::string ItemFile() const { return machine_.file("drive_c/sample.txt"); }
  std::string ReadItemFile() const {
    std::ifstream in(ItemFile(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The machine comes before the log, which is constructed from it, and is destroyed after it.
  ScopedPrefix machine_;
  ProviderLog log_;
};

TEST_F(ProviderObjectsTest, FactoryHandsOutStoresAndTheLibraryUnloadsOnlyWhenNothingHoldsIt) {
  // The counts behind this answer belong to the whole process, so a store or lock leaked by an
  // earlier test in the same run would show up here.
  ASSERT_EQ(ProviderCanUnloadNow(), S_OK);
  // Any class id gets the factory, which answers for itself and for IUnknown only.
  const CLSID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  IClassFactory* factory = nullptr;
  ASSERT_EQ(ProviderGetClassObject(other, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  // The pointer starts out non-null wherever a call is meant to fail. Only then does a null
  // afterwards prove that the call cleared it.
  void* asked = &factory;
  EXPECT_EQ(factory->QueryInterface(IID_IReplStore, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // QueryInterface added a reference to the factory, and releasing it leaves the one the test
  // still holds.
  EXPECT_EQ(unknown->Release(), 1u);
  asked = &factory;
  EXPECT_EQ(ProviderGetClassObject(kProviderClsid, IID_IReplStore, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
  EXPECT_EQ(ProviderCanUnloadNow(), S_OK) << "factories are not counted";

  // Creation refuses what it cannot serve and leaves the out pointer null.
  asked = &factory;
  // An outer object asks for aggregation, which the factory refuses. The factory itself serves as
  // the outer one, since any non-null pointer will do.
  EXPECT_EQ(factory->CreateInstance(factory, IID_IReplStore, &asked), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(asked, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IReplStore, nullptr), E_INVALIDARG);
  asked = &factory;
  // The factory's own interface is not one a store answers for. The refusal must not leave a store
  // behind, which the unload answer below checks.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
  EXPECT_EQ(ProviderCanUnloadNow(), S_OK) << "a store that was never handed out is gone";

  IReplStore* store = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IReplStore, reinterpret_cast<void**>(&store)), S_OK);
  EXPECT_EQ(ProviderCanUnloadNow(), S_FALSE) << "a store exists";
  // The folder's object handler holds the store, so neither goes while the host holds a handler.
  IUnknown* handler = nullptr;
  HREPLFLD folder = FolderOf(store, &handler);
  store->FreeObject(folder);
  // The 1 that remains is the handler's reference. Freeing the folder object changed nothing in
  // this count.
  EXPECT_EQ(store->Release(), 1u);
  EXPECT_EQ(ProviderCanUnloadNow(), S_FALSE);
  // The 0 is the handler's own count. In going it gives up the last reference to the store, and
  // the next line sees the library free to unload.
  EXPECT_EQ(handler->Release(), 0u);
  EXPECT_EQ(ProviderCanUnloadNow(), S_OK);

  // A lock keeps the library until it is taken back.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(ProviderCanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(ProviderCanUnloadNow(), S_OK);
  EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(ProviderObjectsTest, StoreAnswersForItselfAndTellsAboutItselfOnceInitialized) {
  IReplStore* store = NewStore();
  void* asked = &store;
  EXPECT_EQ(store->QueryInterface(IID_IClassFactory, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
  EXPECT_EQ(store->QueryInterface(IID_IReplStore, nullptr), E_INVALIDARG);

  // Before Initialize: names only, the id untouched.
  BYTE id[8];
  // A byte pattern that no expected result contains, so untouched bytes can be told from written
  // zeros.
  std::memset(id, 0xAB, sizeof id);
  STOREINFO info;
  // Any value that is not the real size will do. It has to survive, because the store reports no
  // id before Initialize.
  info.storeIdSize = 99;
  info.storeIdBufferSize = sizeof id;
  info.storeId = id;
  EXPECT_EQ(store->GetStoreInfo(&info), S_OK);
  EXPECT_EQ(info.flags, 1u);
  EXPECT_STREQ(info.progId, "Zentrivex.TrimvantageSync");
  EXPECT_STREQ(info.description, "Trimvantage");
  EXPECT_EQ(info.storeIdSize, 99u);
  EXPECT_EQ(id[0], 0xAB);
  EXPECT_EQ(store->GetStoreInfo(nullptr), E_INVALIDARG);

  CountingNotify notify;
  EXPECT_EQ(store->Initialize(nullptr, 0), E_INVALIDARG);
  // Handing in the same object twice must not add a second reference, as the host's single release
  // status would then leave one behind.
  EXPECT_EQ(store->Initialize(&notify, 0), S_OK);
  EXPECT_EQ(store->Initialize(&notify, 0), S_OK);
  EXPECT_EQ(notify.references, 1u) << "one reference, however often it is handed in";

  const struct {
    const char* what;
    UINT room;
    bool buffer;
    HRESULT result;
  } cases[] = {{"room for 2 bytes", 2, true, E_OUTOFMEMORY},
               {"no buffer", 4, false, E_POINTER},
               {"room for 4 bytes", 4, true, S_OK}};
  // Each case starts from a fresh STOREINFO and a refilled buffer. The size of 4 is reported on
  // failure too, so a host can learn it, make room and ask again, and a failed call writes none of
  // the id.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(id, 0xAB, sizeof id);
    info = STOREINFO{};
    info.storeIdBufferSize = c.room;
    info.storeId = c.buffer ? id : nullptr;
    EXPECT_EQ(store->GetStoreInfo(&info), c.result);
    EXPECT_EQ(info.storeIdSize, 4u) << "the size needed is said whatever the room";
    // 8223 is 0x201F, so the low byte 0x1F comes first. The fifth byte is the fill pattern, and
    // comparing it as well shows that only four bytes are written.
    const BYTE expected[] = {0x1F, 0x20, 0x00, 0x00, 0xAB};  // 8223, little-endian
    if (c.result == S_OK) {
      EXPECT_EQ(std::memcmp(id, expected, sizeof expected), 0);
    } else {
      EXPECT_EQ(id[0], 0xAB);
    }
  }
  // The host's release status lets go of the notify object.
  EXPECT_EQ(store->ReportStatus(nullptr, nullptr, RSC_RELEASE, 0), S_OK);
  EXPECT_EQ(notify.references, 0u);
  // The notify object was already given back by the status above, so the store's end must not
  // release it again. The count is unsigned and a second release would make it huge.
  EXPECT_EQ(store->Release(), 0u);
  EXPECT_EQ(notify.references, 0u);

  // A store released while it holds the notify object gives it back.
  store = NewStore();
  // This time no release status comes, so the reference has to be given back when the store itself
  // goes.
  ASSERT_EQ(store->Initialize(&notify, 0), S_OK);
  store->Release();
  EXPECT_EQ(notify.references, 0u);
}

TEST_F(ProviderObjectsTest, EveryMethodLogsItsNameAndReportStatusTheStatusName) {
  IReplStore* store = NewStore();
  log_.Restart();
  (void)store->GetStoreInfo(nullptr);
  // The call fails for its null argument and is still logged, so the line is written before the
  // arguments are checked.
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{"CTrimvantageSyncProviderStore::GetStoreInfo\n"});

  // The named codes write two lines, the method and the name. The numbers 13, 14 and 18 have no
  // name here and write only the first, but the call still succeeds.
  const struct {
    UINT status;
    const char* name;  // null: no second line
  } statuses[] = {{RSC_BEGIN_SYNC, "RSC_BEGIN_SYNC"}, {RSC_END_SYNC, "RSC_END_SYNC"}, {RSC_END_CHECK, "RSC_END_CHECK"},
                  {RSC_DATE_CHANGED, "RSC_DATE_CHANGED"}, {RSC_RELEASE, "RSC_RELEASE"},
                  {RSC_REMOTE_SYNC, "RSC_REMOTE_SYNC"}, {RSC_INTERRUPT, "RSC_INTERRUPT"},
                  {RSC_BEGIN_SYNC_OBJ, "RSC_BEGIN_SYNC_OBJ"}, {RSC_END_SYNC_OBJ, "RSC_END_SYNC_OBJ"},
                  {RSC_OBJ_TYPE_ENABLED, "RSC_OBJ_TYPE_ENABLED"}, {RSC_OBJ_TYPE_DISABLED, "RSC_OBJ_TYPE_DISABLED"},
                  {13, nullptr}, {14, nullptr}, {RSC_CONNECTION_CHG, "RSC_CONNECTION_CHG"},
                  {RSC_WRITE_OBJ_FAILED, "RSC_WRITE_OBJ_FAILED"}, {RSC_DELETE_OBJ_FAILED, "RSC_DELETE_OBJ_FAILED"},
                  {18, nullptr}};
  for (const auto& s : statuses) {
    SCOPED_TRACE(s.status);
    // The log is begun anew for each status, so the whole list can be compared and an extra line
    // would be noticed.
    log_.Restart();
    EXPECT_EQ(store->ReportStatus(nullptr, nullptr, s.status, 0), S_OK);
    std::vector<std::string> expected{"CTrimvantageSyncProviderStore::ReportStatus : \n"};
    if (s.name) expected.push_back(std::string(s.name) + "\n");
    EXPECT_EQ(log_.Texts(), expected);
  }

  // The folder's and the handler's methods say whose they are.
  log_.Restart();
  IUnknown* handler = nullptr;
  HREPLFLD folder = FolderOf(store, &handler);
  handler->Release();
  store->FreeObject(folder);
  const std::vector<std::string> texts = log_.Texts();
  // Other lines may stand between these, so each is only looked for, and their order is not
  // checked.
  for (const char* line : {"CTrimvantageSyncProviderStore::GetFolderInfo\n", "CTrimvantageSyncProviderFolder::GetName\n",
                           "CTrimvantageSyncProviderFolder::Initialize\n",
                           "CTrimvantageSyncProviderObjHandler::Release\n", "CTrimvantageSyncProviderStore::FreeObject\n"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
  store->Release();
}

TEST_F(ProviderObjectsTest, StoreIdsAndItemsSortAsTheHostExpects) {
  IReplStore* store = NewStore();
  // A shorter id that begins like the longer one comes first, two equal or empty ids give 0, and
  // bytes compare unsigned: 0xFF is above 0x01, where a signed comparison would put it below.
  const struct {
    std::vector<BYTE> id1, id2;
    int result;
  } ids[] = {{{1, 2}, {1, 2, 3}, -1}, {{1, 3}, {1, 2}, 1}, {{1, 2}, {1, 2}, 0}, {{0xFF}, {0x01}, 1},
             {{0x01}, {0xFF}, -1},    {{}, {}, 0}};
  for (const auto& c : ids) {
    // An empty vector may give a null pointer, and a null pointer is refused even with a size of
    // 0. This byte stands in for it and is never counted, as the size stays 0.
    const BYTE none = 0;
    EXPECT_EQ(store->CompareStoreIDs(c.id1.empty() ? &none : c.id1.data(), static_cast<UINT>(c.id1.size()),
                                     c.id2.empty() ? &none : c.id2.data(), static_cast<UINT>(c.id2.size())),
              c.result)
        << c.id1.size() << " against " << c.id2.size() << " bytes";
  }
  const BYTE one = 1;
  EXPECT_EQ(store->CompareStoreIDs(nullptr, 0, &one, 1), E_INVALIDARG);
  EXPECT_EQ(store->CompareStoreIDs(&one, 1, nullptr, 0), E_INVALIDARG);

  // Length counts before the letters: "ZZ" comes before "UserDB" although Z follows U, because it
  // has two bytes against six. Names of equal length go by their bytes, so "UserDB" is above
  // "FoodDB".
  const struct {
    const char* name1;
    const char* name2;
    int result;
  } items[] = {{"FoodDB", "FoodDB", 0},   {"UserDB", "FoodDB", 1},  {"FoodDB", "UserDB", -1},
               {"UserDB", "ExerDB", 1},   {"ZZ", "UserDB", -1},     {"ExerDB", "FoodDB", -1},
               {"FoodDB", "ExerDB", 1},   {"\xE9t\xE9", "abc", 1}};  // bytes compare unsigned
  for (const auto& c : items) {
    CItemObject* item1 = Item(c.name1);
    CItemObject* item2 = Item(c.name2);
    EXPECT_EQ(store->CompareItem(item1, item2), c.result) << c.name1 << " against " << c.name2;
    store->FreeObject(item1);
    store->FreeObject(item2);
  }
  CItemObject* item = Item("FoodDB");
  EXPECT_EQ(store->CompareItem(nullptr, item), E_INVALIDARG);
  EXPECT_EQ(store->CompareItem(item, nullptr), E_INVALIDARG);
  store->FreeObject(item);
  store->Release();
}

TEST_F(ProviderObjectsTest, FolderCallsNeedTheFolderAndAnswerForItsOneFolder) {
  IReplStore* store = NewStore();
  HREPLFLD folder = nullptr;
  IUnknown* handler = nullptr;
  // Each of the three arguments is needed, and the name must be the provider's own. After all four
  // refusals both out pointers are still null, so a host has nothing to free.
  EXPECT_EQ(store->GetFolderInfo(nullptr, &folder, &handler), E_INVALIDARG);
  EXPECT_EQ(store->GetFolderInfo("Trimvantage", nullptr, &handler), E_INVALIDARG);
  EXPECT_EQ(store->GetFolderInfo("Trimvantage", &folder, nullptr), E_INVALIDARG);
  EXPECT_EQ(store->GetFolderInfo("Contacts", &folder, &handler), E_INVALIDARG);
  EXPECT_EQ(folder, nullptr);
  EXPECT_EQ(handler, nullptr);

  ASSERT_EQ(store->GetFolderInfo("Trimvantage", &folder, &handler), S_OK);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->type, kFolderObject);
  EXPECT_STREQ(folder->name, "Trimvantage");
  ASSERT_NE(handler, nullptr);
  handler->Release();
  // A folder the host holds already stays; a new handler comes each time.
  HREPLFLD held = folder;
  // The folder pointer goes both in and out. A non-null one is left as it is, while the handler is
  // replaced, which is why each handler is released before the next call.
  ASSERT_EQ(store->GetFolderInfo("Trimvantage", &held, &handler), S_OK);
  EXPECT_EQ(held, folder);
  handler->Release();

  BOOL flag = FALSE;
  EXPECT_EQ(store->IsFolderChanged(folder, &flag), S_OK);
  EXPECT_TRUE(flag);
  EXPECT_EQ(store->IsFolderChanged(nullptr, &flag), E_INVALIDARG);
  EXPECT_EQ(store->IsFolderChanged(folder, nullptr), E_INVALIDARG);

  // The store offers no items, even when the folder's item file exists.
  WriteItemFile("abc");
  HREPLITEM found = Item("x");
  // The search overwrites found with null, so this second pointer is kept to free the item
  // afterwards.
  HREPLITEM keep = found;
  // Set to TRUE first, so that FALSE afterwards is the store's answer and not the starting value.
  flag = TRUE;
  EXPECT_EQ(store->FindFirstItem(folder, &found, &flag), S_OK);
  EXPECT_EQ(found, nullptr);
  EXPECT_FALSE(flag);
  EXPECT_EQ(store->FindNextItem(folder, &found, &flag), S_OK);
  EXPECT_FALSE(flag);
  EXPECT_EQ(store->FindFirstItem(nullptr, &found, &flag), E_INVALIDARG);
  EXPECT_EQ(store->FindItemClose(folder), S_OK);
  EXPECT_EQ(store->FindItemClose(nullptr), E_INVALIDARG);
  store->FreeObject(keep);

  EXPECT_EQ(store->RemoveDuplicates("Trimvantage", 0), S_OK);
  EXPECT_EQ(store->RemoveDuplicates(nullptr, 0), S_OK) << "no name: the first folder";
  EXPECT_EQ(store->RemoveDuplicates("Contacts", 0), E_INVALIDARG);
  CONFINFO conflict;
  EXPECT_EQ(store->GetConflictInfo(&conflict), static_cast<HRESULT>(0x80140005u));
  EXPECT_EQ(store->GetConflictInfo(nullptr), E_INVALIDARG);

  // Other dialogs than the settings are not there; the arguments are checked first.
  HWND parent = reinterpret_cast<HWND>(0x1);
  IUnknown* list = handler;
  // Dialog 0 is the settings. Each of these calls is refused before a dialog opens: the first for
  // its number, the others for one missing argument each.
  EXPECT_EQ(store->ActivateDialog(1, parent, folder, list), E_NOTIMPL);
  EXPECT_EQ(store->ActivateDialog(0, nullptr, folder, list), E_INVALIDARG);
  EXPECT_EQ(store->ActivateDialog(0, parent, nullptr, list), E_INVALIDARG);
  EXPECT_EQ(store->ActivateDialog(0, parent, folder, nullptr), E_INVALIDARG);

  OBJUIDATA ui;
  EXPECT_EQ(store->GetObjTypeUIData(folder, nullptr), E_INVALIDARG);
  EXPECT_EQ(store->GetObjTypeUIData(nullptr, &ui), E_INVALIDARG);
  ASSERT_EQ(store->GetObjTypeUIData(folder, &ui), S_OK);
  ASSERT_NE(ui.largeIcon, nullptr);
  ASSERT_NE(ui.smallIcon, nullptr);
  EXPECT_EQ(ui.largeIcon->width, 32);
  EXPECT_EQ(ui.smallIcon->width, 16);
  EXPECT_FALSE(ui.largeIcon->icon.pixmap(32, 32).isNull()) << "icon 101 is drawn";
  EXPECT_STREQ(ui.name, "Trimvantage");
  EXPECT_STREQ(ui.typeText, "Trimvantage");
  EXPECT_STREQ(ui.pluralTypeText, "Trimvantage");
  EXPECT_STREQ(ui.syncText, "c:\\sample.txt");
  OBJUIDATA again;
  ASSERT_EQ(store->GetObjTypeUIData(folder, &again), S_OK);
  // Both calls give the same icon handle, so the caller only borrows it and must not destroy it.
  EXPECT_EQ(again.largeIcon, ui.largeIcon) << "the store's icons, kept while it lives";

  store->FreeObject(folder);
  store->Release();
}

TEST_F(ProviderObjectsTest, ItemCallsTellFolderHandlesFromItemHandles) {
  IReplStore* store = NewStore();
  HREPLFLD folder = FolderOf(store);
  CItemObject* item = Item("c:\\sample.txt");
  CItemObject* otherItem = Item("c:\\sample.txt");

  // The item counts as changed although no item file exists yet. The answer needs both handles,
  // while IsItemReplicated below needs only the folder.
  EXPECT_TRUE(store->IsItemChanged(folder, item, nullptr));
  EXPECT_FALSE(store->IsItemChanged(nullptr, item, nullptr));
  EXPECT_FALSE(store->IsItemChanged(folder, nullptr, nullptr));
  EXPECT_TRUE(store->IsItemReplicated(folder, item));
  EXPECT_TRUE(store->IsItemReplicated(folder, nullptr));
  EXPECT_FALSE(store->IsItemReplicated(nullptr, item));

  const HRESULT kGone = static_cast<HRESULT>(0x80140007u);
  // Folder and item handles convert to each other without a cast, so the compiler does not catch a
  // mix-up and the store has to tell them apart by the object's type. A wrong kind gives E_HANDLE,
  // an item without a folder E_INVALIDARG. Only a proper pair is checked against the file, and no
  // handles at all are valid.
  const struct {
    const char* what;
    HREPLFLD folder;
    HREPLITEM item;
    bool fileThere;
    HRESULT result;
  } validity[] = {
      {"an item as the folder", item, nullptr, false, E_HANDLE},
      {"nothing", nullptr, nullptr, false, S_OK},
      {"the folder alone", folder, nullptr, false, S_OK},
      {"the folder as the item", folder, folder, false, E_HANDLE},
      {"an item without its folder", nullptr, item, true, E_INVALIDARG},
      {"an item whose file is missing", folder, item, false, kGone},
      {"an item whose file is there", folder, item, true, S_OK},
  };
  for (const auto& c : validity) {
    SCOPED_TRACE(c.what);
    // The file of the case before is removed first, so its presence depends on this case alone.
    std::filesystem::remove(ItemFile());
    if (c.fileThere) WriteItemFile("abc");
    EXPECT_EQ(store->IsValidObject(c.folder, c.item, 0), c.result);
  }

  // With a source the item takes its time; without, its file's.
  WriteItemFile("abc", 1000000000);
  otherItem->lastWrite = FileTimeOf(5);
  // The source's time, 5 seconds, is far from the file's 1000000000, so the two ways of updating
  // cannot be mistaken for each other.
  store->UpdateItem(folder, item, otherItem);
  EXPECT_EQ(CompareFileTime(&item->lastWrite, &otherItem->lastWrite), 0);
  store->UpdateItem(folder, item, nullptr);
  const FILETIME fileTime = FileTimeOf(1000000000);
  EXPECT_EQ(CompareFileTime(&item->lastWrite, &fileTime), 0);
  store->UpdateItem(nullptr, item, otherItem);
  EXPECT_EQ(CompareFileTime(&item->lastWrite, &fileTime), 0) << "nothing without the folder";

  // Copies keep to one kind.
  EXPECT_FALSE(store->CopyObject(item, folder));
  EXPECT_FALSE(store->CopyObject(nullptr, item));
  EXPECT_FALSE(store->CopyObject(item, nullptr));
  EXPECT_TRUE(store->CopyObject(otherItem, item));
  EXPECT_EQ(CompareFileTime(&item->lastWrite, &otherItem->lastWrite), 0);
  auto* folderCopy = new CFolderObject;
  EXPECT_TRUE(store->CopyObject(folder, folderCopy));
  EXPECT_STREQ(folderCopy->name, "Trimvantage");
  // The copy carries the same pointer to the provider's folder and does not make a second one.
  EXPECT_EQ(folderCopy->folder, AsFolderObject(folder)->folder);

  // The casts give the list one element type. Every object made in this test goes back through the
  // store, the copy included.
  for (HREPLOBJ object : {static_cast<HREPLOBJ>(folderCopy), folder, static_cast<HREPLOBJ>(item),
                          static_cast<HREPLOBJ>(otherItem)})
    store->FreeObject(object);
  store->FreeObject(nullptr);
  store->Release();
}

// The bytes of an object as the store writes them: type, name field, and an item's time.
std::vector<BYTE> ObjectBytes(UINT type, const std::string& name, std::size_t size, FILETIME time = {}) {
  // The layout is the type in bytes 0 to 3, the name in 4 to 263 and the time in 264 to 271, low
  // half first. That makes 264 bytes for a folder and 272 for an item. Unused bytes stay zero,
  // which also terminates a shorter name.
  std::vector<BYTE> bytes(size, 0);
  const BYTE typeBytes[] = {static_cast<BYTE>(type), 0, 0, 0};
  std::memcpy(bytes.data(), typeBytes, 4);
  // The name is cut to the room behind the type, so a buffer of only 4 bytes takes none of it.
  std::memcpy(bytes.data() + 4, name.data(), std::min(name.size(), size - 4));
  // Shorter buffers get no time, as in the item that is one byte short.
  if (size >= 272) {
    for (int i = 0; i < 4; ++i) {
      // Written by shifts, so the expected order does not depend on the machine: a low half of
      // 0x89ABCDEF gives EF CD AB 89.
      bytes[264 + i] = static_cast<BYTE>(time.dwLowDateTime >> (8 * i));
      bytes[268 + i] = static_cast<BYTE>(time.dwHighDateTime >> (8 * i));
    }
  }
  return bytes;
}

TEST_F(ProviderObjectsTest, ObjectBytesAreLaidOutByteByByteAndCheckedAgainstTheirSize) {
  IReplStore* store = NewStore();
  HREPLFLD folder = FolderOf(store);

  // Only an object naming a file that exists is packed.
  EXPECT_EQ(store->ObjectToBytes(nullptr, nullptr), static_cast<UINT>(E_INVALIDARG));
  EXPECT_EQ(store->ObjectToBytes(folder, nullptr), 0u) << "no file is named Trimvantage";
  // All eight bytes of this time differ, so a swapped half or a wrong byte order would show in the
  // comparison.
  CItemObject* item = Item("c:\\sample.txt", {0x89ABCDEF, 0x01234567});
  EXPECT_EQ(store->ObjectToBytes(item, nullptr), 0u) << "the item file is missing";

  WriteItemFile("hello");
  log_.Restart();
  // A null buffer only asks for the size, 4 + 260 + 8 = 272. The host can then make room and call
  // again.
  EXPECT_EQ(store->ObjectToBytes(item, nullptr), 272u);
  std::vector<BYTE> buffer(300, 0xAB);
  EXPECT_EQ(store->ObjectToBytes(item, buffer.data()), 272u);
  EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 272),
            ObjectBytes(kItemObject, "c:\\sample.txt", 272, item->lastWrite));
  EXPECT_EQ(buffer[272], 0xAB) << "nothing written past the object";
  const std::vector<std::string> texts = log_.Texts();
  // Ends the test before the list is indexed below if lines are missing. The 5 in the size line is
  // the length of "hello".
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[1], "FileName: c:\\sample.txt\n");
  EXPECT_EQ(texts[2], "FileSize: 0l, 5l\n");

  // Bytes back into objects: only what fits its type, is terminated and names what the store
  // knows.
  const FILETIME time = {0x89ABCDEF, 0x01234567};
  // The name fills all 260 bytes and leaves no room for a terminating zero. Read as a text it
  // would run on into the time, so it has to be refused.
  std::vector<BYTE> unterminated = ObjectBytes(kItemObject, std::string(260, 'x'), 272, time);
  // The size must fit the type, 272 for an item and 264 for a folder, and one byte less is
  // refused. The name must also be the store's own: a name from outside could otherwise lead
  // reading and writing to another file. Capitals are accepted, but the object then carries the
  // store's spelling.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    UINT kind;  // 0: no object
  } cases[] = {
      {"an item", ObjectBytes(kItemObject, "c:\\sample.txt", 272, time), kItemObject},
      {"the item file in capitals", ObjectBytes(kItemObject, "C:\\SAMPLE.TXT", 272, time), kItemObject},
      {"an item one byte short", ObjectBytes(kItemObject, "c:\\sample.txt", 271, time), 0},
      {"an item naming another file", ObjectBytes(kItemObject, "c:\\Windows\\win.ini", 272, time), 0},
      {"an item naming a path out of the machine", ObjectBytes(kItemObject, "/etc/passwd", 272, time), 0},
      {"an item name without its end", unterminated, 0},
      {"the folder", ObjectBytes(kFolderObject, "Trimvantage", 264), kFolderObject},
      {"the folder one byte short", ObjectBytes(kFolderObject, "Trimvantage", 263), 0},
      {"another folder", ObjectBytes(kFolderObject, "Contacts", 264), 0},
      {"another type", ObjectBytes(3, "Trimvantage", 272), 0},
      {"a type cut short", ObjectBytes(kItemObject, "", 4), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HREPLOBJ object = store->BytesToObject(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
    if (!c.kind) {
      EXPECT_EQ(object, nullptr);
      continue;
    }
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->type, c.kind);
    // AsItemObject gives null for a folder, so this picks the checks that belong to the kind of
    // object.
    if (CItemObject* back = AsItemObject(object)) {
      EXPECT_STREQ(back->name, "c:\\sample.txt") << "always the store's own item file";
      EXPECT_EQ(CompareFileTime(&back->lastWrite, &time), 0);
    } else {
      EXPECT_STREQ(object->name, "Trimvantage");
      EXPECT_EQ(AsFolderObject(object)->folder, AsFolderObject(folder)->folder);
    }
    store->FreeObject(object);
  }
  // Too short even for the four bytes of the type, so the type cannot be read at all.
  const BYTE three[] = {2, 0, 0};
  EXPECT_EQ(store->BytesToObject(three, 3), nullptr);
  EXPECT_EQ(store->BytesToObject(nullptr, 272), nullptr);

  store->FreeObject(item);
  store->FreeObject(folder);
  store->Release();
}

TEST_F(ProviderObjectsTest, FolderKnowsTheOneItemFileAndItsTime) {
  IReplStore* store = NewStore();
  // The folder is made directly here because the store's own search offers no items. Its methods
  // can only be followed through a real file this way.
  CTrimvantageSyncProviderFolder folder(static_cast<CTrimvantageSyncProviderStore*>(store));
  EXPECT_STREQ(folder.GetName(), "Trimvantage");
  EXPECT_STREQ(folder.GetSyncFileName(), "c:\\sample.txt");

  HREPLITEM found = nullptr;
  BOOL exists = TRUE;
  EXPECT_EQ(folder.FindFirstItem(&found, &exists), S_OK);
  EXPECT_EQ(found, nullptr);
  EXPECT_FALSE(exists) << "no item file";

  WriteItemFile("abc", 1000000000);
  ASSERT_EQ(folder.FindFirstItem(&found, &exists), S_OK);
  ASSERT_TRUE(exists);
  // Kept in a pointer of its own, since found is handed to the next search. The test owns the item
  // and frees it at the end.
  CItemObject* item = AsItemObject(found);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->name, "c:\\sample.txt");
  EXPECT_EQ(folder.IsItemChanged(item), 0) << "found with the file's time";
  EXPECT_EQ(folder.FindNextItem(&found, &exists), S_OK);
  EXPECT_FALSE(exists);

  // The sign tells which side is newer. The file is now 100 seconds ahead of the item and gives 1,
  // after UpdateItem both are equal and give 0, and an item set another 100 seconds ahead gives
  // -1.
  WriteItemFile("abcd", 1000000100);
  EXPECT_EQ(folder.IsItemChanged(item), 1) << "the file is newer";
  ASSERT_EQ(folder.UpdateItem(item), S_OK);
  EXPECT_EQ(folder.IsItemChanged(item), 0);
  item->lastWrite = FileTimeOf(1000000200);
  EXPECT_EQ(folder.IsItemChanged(item), -1) << "the item is newer";

  ASSERT_EQ(folder.DeleteItem(item), S_OK);
  EXPECT_FALSE(std::filesystem::exists(ItemFile()));
  // With the file gone there is no time to compare, and the answer is the same 0 as for an
  // unchanged item. Only UpdateItem and DeleteItem report the missing file.
  EXPECT_EQ(folder.IsItemChanged(item), 0) << "a file that cannot be asked";
  EXPECT_EQ(folder.UpdateItem(item), static_cast<HRESULT>(0x80070002u));
  EXPECT_EQ(folder.DeleteItem(item), static_cast<HRESULT>(0x80070002u));
  EXPECT_EQ(folder.IsValidObject(nullptr), static_cast<HRESULT>(0x80140008u));
  EXPECT_EQ(folder.GetConflictInfo(nullptr), static_cast<HRESULT>(0x80140005u));

  store->FreeObject(item);
  store->Release();
}

TEST_F(ProviderObjectsTest, HandlerMovesTheItemFileAsOnePacket) {
  IReplStore* store = NewStore();
  IUnknown* unknown = nullptr;
  HREPLFLD folder = FolderOf(store, &unknown);
  // GetFolderInfo hands the handler out as an IUnknown, so the cast is needed to reach the packet
  // methods.
  auto* handler = static_cast<IReplObjHandler*>(unknown);
  void* asked = &unknown;
  EXPECT_EQ(handler->QueryInterface(IID_IReplStore, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
  EXPECT_EQ(handler->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);

  const BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_EQ(handler->GetPacket(&data, &size, 0), static_cast<HRESULT>(0x80140101u)) << "nothing set up";
  EXPECT_EQ(handler->Setup(nullptr), E_INVALIDARG);

  // Reading: the file whole in one packet, but never a file the packet cannot hold.
  WriteItemFile("hello");
  HREPLITEM item = nullptr;
  BOOL exists = FALSE;
  CTrimvantageSyncProviderFolder items(static_cast<CTrimvantageSyncProviderStore*>(store));
  ASSERT_EQ(items.FindFirstItem(&item, &exists), S_OK);
  // The handler keeps the address of this structure and not a copy, as the write below shows when
  // it fills in the item. The structure must therefore outlive its use by the handler.
  REPLSETUP read;
  read.read = TRUE;
  read.item = item;
  ASSERT_EQ(handler->Setup(&read), S_OK);
  EXPECT_EQ(handler->GetPacket(nullptr, &size, 0), E_INVALIDARG);
  EXPECT_EQ(handler->GetPacket(&data, nullptr, 0), E_INVALIDARG);
  // A packet holds at most 4000 bytes. A file of 4001 is refused as a whole and not cut, and an
  // empty file is a valid packet of size 0, unlike a missing file.
  const struct {
    const char* what;
    std::size_t bytes;  // of the file; SIZE_MAX: no file
    HRESULT result;
  } reads[] = {{"five bytes", 5, 0x00140001},
               {"a whole packet", 4000, 0x00140001},
               {"one byte more than a packet", 4001, static_cast<HRESULT>(0x80140101u)},
               {"an empty file", 0, 0x00140001},
               {"no file", SIZE_MAX, static_cast<HRESULT>(0x80140101u)}};
  for (const auto& c : reads) {
    SCOPED_TRACE(c.what);
    std::string content;
    // The letters run from a to z and begin again, so a shifted or shortened packet differs from
    // the file. Without a file the loop is skipped, as SIZE_MAX is only a mark.
    for (std::size_t i = 0; c.bytes != SIZE_MAX && i < c.bytes; ++i) content += static_cast<char>('a' + i % 26);
    std::filesystem::remove(ItemFile());
    if (c.bytes != SIZE_MAX) WriteItemFile(content);
    data = nullptr;
    // A size that no case expects, so a call that succeeded without setting it would be found out.
    size = 12345;
    EXPECT_EQ(handler->GetPacket(&data, &size, 0), c.result);
    if (c.result == 0x00140001) {
      ASSERT_EQ(size, c.bytes);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), content);
    }
  }
  EXPECT_EQ(handler->Reset(nullptr), E_INVALIDARG);
  EXPECT_EQ(handler->Reset(&read), S_OK);
  WriteItemFile("hello");
  // The file is there again, so the failure comes from the reset alone: the handler no longer has
  // a setup to read by.
  EXPECT_EQ(handler->GetPacket(&data, &size, 0), static_cast<HRESULT>(0x80140101u)) << "reset";

  // Writing a new object names the item file and writes the packet as the whole file.
  REPLSETUP write;
  write.flags = REPLSETUP_NEW_OBJECT;
  EXPECT_EQ(handler->SetPacket(reinterpret_cast<const BYTE*>("new"), 3), static_cast<HRESULT>(0x80140100u))
      << "nothing set up for writing";
  ASSERT_EQ(handler->Setup(&write), S_OK);
  EXPECT_EQ(handler->SetPacket(nullptr, 3), E_INVALIDARG);
  ASSERT_EQ(handler->SetPacket(reinterpret_cast<const BYTE*>("new"), 3), S_OK);
  // The caller left the item null, and the handler put a new one into the caller's structure. The
  // test owns it from then on.
  ASSERT_NE(write.item, nullptr);
  EXPECT_STREQ(write.item->name, "c:\\sample.txt");
  EXPECT_EQ(ReadItemFile(), "new");
  // A file held without sharing is not written over.
  HANDLE held = CreateFileA("c:\\sample.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The write fails when it cannot open the file, and the check below shows that the old content
  // is still whole.
  EXPECT_EQ(handler->SetPacket(reinterpret_cast<const BYTE*>("other"), 5), static_cast<HRESULT>(0x80140100u));
  CloseHandle(held);
  EXPECT_EQ(ReadItemFile(), "new");
  // A setup whose object is no item writes nothing.
  REPLSETUP wrongKind;
  // The field accepts a folder handle too, and Setup does not object. The kind is checked only
  // when a packet arrives.
  wrongKind.item = folder;
  ASSERT_EQ(handler->Setup(&wrongKind), S_OK);
  EXPECT_EQ(handler->SetPacket(reinterpret_cast<const BYTE*>("x"), 1), static_cast<HRESULT>(0x80140100u));

  EXPECT_EQ(handler->DeleteObj(nullptr), E_INVALIDARG);
  // This deletes the file and not the object in memory, so write.item is still freed below.
  EXPECT_EQ(handler->DeleteObj(&write), S_OK);
  EXPECT_FALSE(std::filesystem::exists(ItemFile()));

  store->FreeObject(write.item);
  store->FreeObject(item);
  store->FreeObject(folder);
  // The handler's last reference goes before the store's, so the final Release leaves nothing
  // holding the store.
  EXPECT_EQ(handler->Release(), 0u);
  store->Release();
}

}  // namespace
}  // namespace tv::test
