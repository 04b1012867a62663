// The image library over a real connection: an entry made, uploaded,
// listed by its category, fetched, replaced and deleted, names and
// categories holding quotes kept and matched as they are, protected entries
// and users without the right refused, and an SVG upload sanitised before
// it is stored, or not stored when it cannot be.
#include "object-session-fixture.h"

#include <ovcore-security-system-rights.h>

#include <ovdb.h>
#include <ovdirs.h>
#include <ovuuid.h>

#include <string>

namespace
{
const wchar_t *const QUOTED_NAME = L"it's \"quoted\"";
const wchar_t *const QUOTED_CATEGORY = L"cat' OR '1'='1";

struct ImageEntry
{
   uuid guid;
   std::wstring name;
   std::wstring category;
   std::wstring mimeType;
   int16_t protection;
};

class ImageLibraryTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      m_dataFolder = L"/tmp/ovsession-images-" + std::to_wstring(getpid());
      SetOrvaneDataDirectory(m_dataFolder.c_str());
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      DBQuery(hdb, L"DELETE FROM images");
      DBConnectionPoolReleaseConnection(hdb);
   }
   void TearDown() override
   {
      ObjectSessionTest::TearDown();
      SetOrvaneDataDirectory(nullptr);
      std::string folder(m_dataFolder.begin(), m_dataFolder.end());
      system(("rm -rf " + folder).c_str());
   }

   // The result of the store request, then of the upload of its bytes;
   // *stored receives the entry's GUID once the store request succeeded.
   static uint32_t upload(LoggedInClient &c, const uuid &guid, const wchar_t *name, const wchar_t *category, const wchar_t *mimeType,
                          const std::string &bytes, uuid *stored)
   {
      uint32_t requestId = c.client.newRequestId();
      OVCPMessage msg(CMD_CREATE_LIBRARY_IMAGE, requestId);
      msg.setField(VID_GUID, guid);
      msg.setField(VID_NAME, name);
      msg.setField(VID_CATEGORY, category);
      msg.setField(VID_IMAGE_MIMETYPE, mimeType);
      EXPECT_TRUE(c.client.send(msg));
      std::unique_ptr<OVCPMessage> reply = c.client.waitForReply(requestId);
      if (reply == nullptr)
         return OVCPTestClient::NO_REPLY;
      if (reply->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS)
         return reply->getFieldAsUInt32(VID_RCC);
      *stored = reply->getFieldAsGUID(VID_GUID);
      OVCP_MESSAGE *raw = CreateRawOVCPMessage(CMD_FILE_DATA, requestId, MF_END_OF_FILE, bytes.data(), bytes.size());
      std::unique_ptr<OVCPMessage> chunk(OVCPMessage::deserialize(raw, ntohl(raw->size)));
      MemFree(raw);
      EXPECT_TRUE(c.client.send(*chunk));
      std::unique_ptr<OVCPMessage> uploaded = c.client.waitForReply(requestId);
      return (uploaded != nullptr) ? uploaded->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY;
   }

   // The entry's GUID after the store request, the upload of its bytes and
   // the notice of the change; null when any of them failed.
   static uuid store(LoggedInClient &c, const uuid &guid, const wchar_t *name, const wchar_t *category, const wchar_t *mimeType,
                     const std::string &bytes)
   {
      uuid stored;
      if (upload(c, guid, name, category, mimeType, bytes, &stored) != RCC_SUCCESS)
         return uuid::NULL_UUID;
      std::unique_ptr<OVCPMessage> update = c.client.waitForUnsolicited(CMD_IMAGE_LIBRARY_UPDATE, 10000);
      if ((update == nullptr) || (update->getFieldAsGUID(VID_GUID) != stored) || (update->getFieldAsUInt32(VID_FLAGS) != 0))
         return uuid::NULL_UUID;
      return stored;
   }

   // The result code, the entry and its bytes as a download gives them.
   static uint32_t fetch(LoggedInClient &c, const uuid &guid, ImageEntry *entry, std::string *bytes)
   {
      uint32_t requestId = c.client.newRequestId();
      OVCPMessage msg(CMD_GET_LIBRARY_IMAGE, requestId);
      msg.setField(VID_GUID, guid);
      EXPECT_TRUE(c.client.send(msg));
      std::unique_ptr<OVCPMessage> reply = c.client.waitForReply(requestId);
      if (reply == nullptr)
         return OVCPTestClient::NO_REPLY;
      uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
      entry->guid = reply->getFieldAsGUID(VID_GUID);
      entry->name = Text(*reply, VID_NAME);
      entry->category = Text(*reply, VID_CATEGORY);
      entry->mimeType = Text(*reply, VID_IMAGE_MIMETYPE);
      entry->protection = reply->getFieldAsInt16(VID_IMAGE_PROTECTED);
      while (rcc == RCC_SUCCESS)
      {
         std::unique_ptr<OVCPMessage> data = c.client.waitForReply(requestId);
         if ((data == nullptr) || (data->getCode() != CMD_FILE_DATA))
            return OVCPTestClient::NO_REPLY;
         bytes->append(reinterpret_cast<const char *>(data->getBinaryData()), data->getBinaryDataSize());
         if (data->isEndOfFile())
            break;
      }
      return rcc;
   }

   static std::vector<ImageEntry> list(LoggedInClient &c, const wchar_t *category)
   {
      std::unique_ptr<OVCPMessage> reply = c.request(CMD_LIST_LIBRARY_IMAGES, 0, [category](OVCPMessage &msg) {
         if (category != nullptr)
            msg.setField(VID_CATEGORY, category);
      });
      std::vector<ImageEntry> entries;
      if ((reply == nullptr) || (reply->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS))
         return entries;
      for (uint32_t i = 0, fieldId = VID_LIST_BASE_2; i < reply->getFieldAsUInt32(VID_NUM_RECORDS); i++, fieldId += 5)
         entries.push_back({reply->getFieldAsGUID(fieldId), Text(*reply, fieldId + 1), Text(*reply, fieldId + 2), Text(*reply, fieldId + 3),
                            reply->getFieldAsInt16(fieldId + 4)});
      return entries;
   }

   static uint32_t remove(LoggedInClient &c, const uuid &guid)
   {
      return c.rcc(CMD_DELETE_LIBRARY_IMAGE, 0, [&guid](OVCPMessage &msg) { msg.setField(VID_GUID, guid); });
   }

   static std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
   {
      wchar_t buffer[256];
      return msg.getFieldAsString(fieldId, buffer, 256);
   }

   static void insertProtected(const uuid &guid)
   {
      std::wstring query = L"INSERT INTO images (guid,name,category,mimetype,protected) VALUES ('" + std::wstring(guid.toString().cstr()) +
                           L"','stock','Stock','image/png',1)";
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      EXPECT_TRUE(DBQuery(hdb, query.c_str()));
      DBConnectionPoolReleaseConnection(hdb);
   }

   std::wstring m_dataFolder;
};

TEST_F(ImageLibraryTest, AnEntryIsStoredListedFetchedReplacedAndDeleted)
{
   LoggedInClient &c = connectAs(NewUser(L"images"), SYSTEM_ACCESS_MANAGE_IMAGE_LIB);
   uuid guid = store(c, uuid::NULL_UUID, QUOTED_NAME, QUOTED_CATEGORY, L"image/png", std::string("\x89PNG\0\1\2", 7));
   ASSERT_FALSE(guid.isNull()) << "a null GUID gets a new one";
   uuid other = store(c, uuid::NULL_UUID, L"", L"", L"", "x");
   ASSERT_FALSE(other.isNull());

   std::vector<ImageEntry> quoted = list(c, QUOTED_CATEGORY);
   ASSERT_EQ(quoted.size(), 1u) << "the category is matched as it is, not as SQL";
   EXPECT_EQ(quoted[0].guid, guid);
   EXPECT_EQ(quoted[0].name, QUOTED_NAME);
   EXPECT_EQ(list(c, nullptr).size(), 2u);
   EXPECT_EQ(list(c, L"").size(), 2u) << "an empty category lists all";

   ImageEntry entry;
   std::string bytes;
   ASSERT_EQ(fetch(c, other, &entry, &bytes), RCC_SUCCESS);
   EXPECT_EQ(entry.name, std::wstring(other.toString().cstr())) << "an empty name is the GUID";
   EXPECT_EQ(entry.category, L"Default");
   EXPECT_EQ(entry.mimeType, L"image/unknown");

   bytes.clear();
   ASSERT_EQ(fetch(c, guid, &entry, &bytes), RCC_SUCCESS);
   EXPECT_EQ(bytes, std::string("\x89PNG\0\1\2", 7)) << "binary data comes back whole";
   EXPECT_EQ(entry.category, QUOTED_CATEGORY);

   ASSERT_EQ(store(c, guid, L"renamed", L"Maps", L"image/png", "new bytes"), guid);
   bytes.clear();
   ASSERT_EQ(fetch(c, guid, &entry, &bytes), RCC_SUCCESS);
   EXPECT_EQ(bytes, "new bytes");
   EXPECT_EQ(entry.name, L"renamed");

   EXPECT_EQ(remove(c, guid), RCC_SUCCESS);
   std::unique_ptr<OVCPMessage> update = c.client.waitForUnsolicited(CMD_IMAGE_LIBRARY_UPDATE, 10000);
   ASSERT_NE(update, nullptr);
   EXPECT_EQ(update->getFieldAsUInt32(VID_FLAGS), 1u) << "a removed entry";
   EXPECT_EQ(fetch(c, guid, &entry, &bytes), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(remove(c, guid), RCC_INVALID_OBJECT_ID);
}

TEST_F(ImageLibraryTest, ProtectedEntriesUsersWithoutTheRightAndMissingDataAreRefused)
{
   uuid stock = uuid::generate();
   insertProtected(stock);
   LoggedInClient &manager = connectAs(NewUser(L"images"), SYSTEM_ACCESS_MANAGE_IMAGE_LIB);
   LoggedInClient &viewer = connectAs(NewUser(L"viewer"));

   EXPECT_TRUE(store(manager, stock, L"changed", L"Stock", L"image/png", "x").isNull());
   auto modify = [&stock](OVCPMessage &msg) { msg.setField(VID_GUID, stock); };
   EXPECT_EQ(manager.rcc(CMD_MODIFY_LIBRARY_IMAGE, 0, modify), RCC_IMAGE_PROTECTED);
   EXPECT_EQ(remove(manager, stock), RCC_IMAGE_PROTECTED);
   EXPECT_EQ(viewer.rcc(CMD_MODIFY_LIBRARY_IMAGE, 0, modify), RCC_ACCESS_DENIED);
   EXPECT_EQ(remove(viewer, stock), RCC_ACCESS_DENIED);

   std::vector<ImageEntry> entries = list(viewer, nullptr);
   ASSERT_EQ(entries.size(), 1u) << "listing needs no right";
   EXPECT_EQ(entries[0].name, L"stock");
   EXPECT_EQ(entries[0].protection, 1);
   ImageEntry entry;
   std::string bytes;
   EXPECT_EQ(fetch(viewer, stock, &entry, &bytes), RCC_IO_ERROR) << "the entry has no image data";
   EXPECT_TRUE(bytes.empty());
}

TEST_F(ImageLibraryTest, AnSvgUploadIsSanitisedBeforeItIsStored)
{
   LoggedInClient &c = connectAs(NewUser(L"images"), SYSTEM_ACCESS_MANAGE_IMAGE_LIB);
   const std::string svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\">"
                           "<script>alert(2)</script><foreignObject><p>x</p></foreignObject>"
                           "<style>@import url(http://example.invalid/x.css);</style><style>rect{fill:red}</style>"
                           "<use href=\"http://example.invalid/a.svg#b\"/><use href=\"#local\"/>"
                           "<rect id=\"local\" width=\"10\" height=\"10\" onclick=\"steal()\"/></svg>";
   uuid guid = store(c, uuid::NULL_UUID, L"drawing", L"Maps", L"IMAGE/SVG+XML", svg);
   ASSERT_FALSE(guid.isNull());

   ImageEntry entry;
   std::string stored;
   ASSERT_EQ(fetch(c, guid, &entry, &stored), RCC_SUCCESS);
   for (const char *gone : {"onload", "<script", "alert", "foreignObject", "@import", "example.invalid", "onclick"})
      EXPECT_EQ(stored.find(gone), std::string::npos) << gone << " in " << stored;
   for (const char *kept : {"<rect", "rect{fill:red}", "href=\"#local\"", "width=\"10\""})
      EXPECT_NE(stored.find(kept), std::string::npos) << kept << " in " << stored;
}

// An image the server refuses is answered as an error and leaves no new
// entry, and an entry it was to replace as it was.
TEST_F(ImageLibraryTest, ARefusedImageAnswersAnErrorAndLeavesNoEntry)
{
   LoggedInClient &c = connectAs(NewUser(L"images"), SYSTEM_ACCESS_MANAGE_IMAGE_LIB);
   uuid kept = store(c, uuid::NULL_UUID, L"kept", L"Maps", L"image/png", "old bytes");
   ASSERT_FALSE(kept.isNull());
   std::string deep = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
   for (int i = 0; i < 100000; i++)
      deep += "<g>";
   for (int i = 0; i < 100000; i++)
      deep += "</g>";
   deep += "</svg>";
   struct Case
   {
      const char *what;
      const wchar_t *type;
      std::string bytes;
   };
   const Case cases[] = {
       {"not an SVG drawing", L"image/svg+xml", "<html><script>alert(3)</script></html>"},
       {"an SVG by content only", L"image/png", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"},
       {"an SVG nested beyond any drawing", L"image/svg+xml", deep},
   };
   for (const Case &image : cases)
   {
      uuid created;
      EXPECT_EQ(upload(c, uuid::NULL_UUID, L"page", L"Refused", image.type, image.bytes, &created), RCC_IO_ERROR) << image.what;
      EXPECT_FALSE(created.isNull()) << image.what;
      EXPECT_TRUE(list(c, L"Refused").empty()) << image.what;

      uuid replaced;
      EXPECT_EQ(upload(c, kept, L"renamed", L"Maps", image.type, image.bytes, &replaced), RCC_IO_ERROR) << image.what;
      ImageEntry entry;
      std::string stored;
      EXPECT_EQ(fetch(c, kept, &entry, &stored), RCC_SUCCESS) << image.what;
      EXPECT_EQ(stored, "old bytes") << image.what;
      EXPECT_EQ(entry.name, L"kept") << image.what;
      EXPECT_EQ(entry.mimeType, L"image/png") << image.what;
   }
   EXPECT_EQ(list(c, nullptr).size(), 1u);
   EXPECT_FALSE(store(c, uuid::NULL_UUID, L"next", L"Maps", L"image/png", "png").isNull()) << "the server goes on";
}

TEST_F(ImageLibraryTest, AnSvgUploadIsSanitisedWhateverTypeItClaims)
{
   LoggedInClient &c = connectAs(NewUser(L"images"), SYSTEM_ACCESS_MANAGE_IMAGE_LIB);
   const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\"><rect width=\"10\" height=\"10\"/></svg>";
   struct Case
   {
      const wchar_t *type;
      std::string bytes;
      uint32_t rcc;
   } cases[] = {
       {L"image/svg+xml; charset=utf-8", svg, RCC_SUCCESS},
       {L" Image/SVG+XML ;", svg, RCC_SUCCESS},
       {L"image/png", svg, RCC_SUCCESS},
       {L"application/octet-stream", "\xEF\xBB\xBF <?xml version=\"1.0\"?>\n<!-- drawn -->\n<!DOCTYPE svg>\n" + svg, RCC_SUCCESS},
       // A prefixed drawing is beyond the sanitiser, so it is refused.
       {L"image/png", "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\"/>", RCC_IO_ERROR},
   };
   for (const Case &image : cases)
   {
      SCOPED_TRACE(std::string(image.type, image.type + wcslen(image.type)));
      uuid guid;
      ASSERT_EQ(upload(c, uuid::NULL_UUID, L"drawing", L"Maps", image.type, image.bytes, &guid), image.rcc);
      ImageEntry entry;
      std::string stored;
      fetch(c, guid, &entry, &stored);
      EXPECT_EQ(stored.find("onload"), std::string::npos) << stored;
   }
}

} // namespace
