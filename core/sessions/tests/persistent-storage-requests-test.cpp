// The persistent storage through the client: set, list, delete, the old
// value in each audit record, and the right that guards all three.
#include "object-request-fixture.h"

#include <ovcore-script-objects.h>

class PersistentStorageRequestTest : public ObjectRequestTest
{
 protected:
   void TearDown() override
   {
      ShutdownPersistentStorage();
      ObjectRequestTest::TearDown();
   }
   uint32_t set(RecordingClientSession &s, const wchar_t *key, const wchar_t *value)
   {
      return result(s, CMD_SET_PSTORAGE_VALUE,
                    [&](OVCPMessage &m)
                    {
                       m.setField(VID_PSTORAGE_KEY, key);
                       m.setField(VID_PSTORAGE_VALUE, value);
                    });
   }
   uint32_t remove(RecordingClientSession &s, const wchar_t *key)
   {
      return result(s, CMD_DELETE_PSTORAGE_VALUE, [&](OVCPMessage &m) { m.setField(VID_PSTORAGE_KEY, key); });
   }
};

TEST_F(PersistentStorageRequestTest, EntriesAreSetListedAndDeletedWithTheirOldValuesAudited)
{
   EXPECT_EQ(set(session, L"site", L"north"), RCC_SUCCESS);
   EXPECT_EQ(set(session, L"site", L"south"), RCC_SUCCESS);
   EXPECT_EQ(set(session, L"owner", L"ops"), RCC_SUCCESS);

   auto list = request(CMD_GET_PERSISTENT_STORAGE, 0);
   EXPECT_FALSE(list->isFieldExist(VID_RCC));
   ASSERT_EQ(list->getFieldAsUInt32(VID_PSTORAGE_COUNT), 2u);
   std::map<std::wstring, std::wstring> pairs;
   for (uint32_t i = 0; i < 2; i++)
      pairs[FieldText(*list, VID_LIST_BASE + 2 * i)] = FieldText(*list, VID_LIST_BASE + 2 * i + 1);
   EXPECT_EQ(pairs, (std::map<std::wstring, std::wstring>{{L"site", L"south"}, {L"owner", L"ops"}}));

   EXPECT_EQ(remove(session, L"site"), RCC_SUCCESS);
   EXPECT_EQ(remove(session, L"site"), RCC_UNKNOWN_PSTORAGE_KEY);

   std::vector<RecordedAuditRecord> audit = session.audit();
   ASSERT_EQ(audit.size(), 4u) << "nothing for the unknown key";
   EXPECT_EQ(audit[1].text, L"Persistent storage entry \"site\" set");
   EXPECT_EQ(audit[1].oldValue, "north");
   EXPECT_EQ(audit[1].newValue, "south");
   EXPECT_EQ(audit[3].text, L"Persistent storage entry \"site\" deleted");
   EXPECT_EQ(audit[3].oldValue, "south");
}

TEST_F(PersistentStorageRequestTest, WithoutTheRightNothingChanges)
{
   auto plain = userSession();
   EXPECT_EQ(set(session, L"kept", L"1"), RCC_SUCCESS);
   EXPECT_EQ(set(*plain, L"kept", L"2"), RCC_ACCESS_DENIED);
   EXPECT_EQ(remove(*plain, L"kept"), RCC_ACCESS_DENIED);
   EXPECT_EQ(result(*plain, CMD_GET_PERSISTENT_STORAGE, nullptr), RCC_ACCESS_DENIED);
   EXPECT_EQ(std::wstring(GetPersistentStorageValue(L"kept").cstr()), L"1");
   ASSERT_EQ(plain->audit().size(), 2u);
   EXPECT_EQ(plain->audit()[0].text, L"Access denied on setting persistent storage entry \"kept\"");
   EXPECT_EQ(plain->audit()[1].text, L"Access denied on deleting persistent storage entry \"kept\"");
}
