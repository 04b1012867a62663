// The four credential lists of the zones: secrets stored encrypted and
// given back in clear, rows written in clear, a replace that fails half way,
// the all-zones lists filtered by the user's read right on the zone, and
// the probes' SSH lookup. Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "table-with-check.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-comm-snmp.h>
#include <ovcore-nodes-credentials.h>
#include <ovsrvflags.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The LISTS queries and inserts spell this zone out as a literal 5, so the number has to change in
// both places together.
constexpr int32_t ZONE = 5;
// A user other than 0, because user 0 gets the rows of every zone in the all-zones test. USER + 1
// serves there as a user to whom no zone grants anything.
constexpr uint32_t USER = 12;

// A missing field gives a marker rather than an empty string, so a failed comparison shows whether
// the secret was absent or blank. Values pass through a 256-character buffer, so test secrets must
// stay shorter than that.
std::wstring TextField(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t buffer[256];
   return msg.isFieldExist(fieldId) ? msg.getFieldAsString(fieldId, buffer, 256) : L"<absent>";
}

// One list as a test sees it: how a request of one entry carries its
// secret, where the one-zone reply and the table hold it, and a row of
// that zone written in clear.
struct CredentialList
{
   const char *name;
   void (*fillRequest)(OVCPMessage *request, const wchar_t *secret);
   uint32_t (*update)(const OVCPMessage &request, int32_t zoneUIN);
   void (*get)(int32_t zoneUIN, OVCPMessage *reply);
   // The field of the first entry's secret. An entry with two secrets, as in "usm", is checked
   // through its authentication password only.
   uint32_t replySecretField;
   const wchar_t *storedSecretQuery;
   const wchar_t *plainRowInsert;
};

// Each test loops over this table, so a further list needs only a row here. The queries look for
// id=1 because an update numbers its entries from 1. The lambdas capture nothing, which is what
// lets them convert to plain function pointers.
const CredentialList LISTS[] = {
    {"communities",
     [](OVCPMessage *request, const wchar_t *secret)
     {
        request->setField(VID_NUM_STRINGS, 1);
        request->setField(VID_LIST_BASE, secret);
     },
     UpdateCommunityList, GetCommunityList, VID_LIST_BASE, L"SELECT community FROM snmp_communities WHERE zone=5 AND id=1",
     L"INSERT INTO snmp_communities (zone,id,community) VALUES (5,1,'clear')"},
    {"usm",
     [](OVCPMessage *request, const wchar_t *secret)
     {
        request->setField(VID_NUM_RECORDS, 1);
        request->setField(VID_LIST_BASE, L"monitor");
        // The casts choose the 16-bit overload of setField; a bare literal would be an int.
        request->setField(VID_LIST_BASE + 1, static_cast<uint16_t>(2));
        request->setField(VID_LIST_BASE + 2, static_cast<uint16_t>(1));
        // Both passwords carry the same secret, so the log check covers the two of them although
        // the stored query reads only auth_password.
        request->setField(VID_LIST_BASE + 3, secret);
        request->setField(VID_LIST_BASE + 4, secret);
     },
     UpdateUsmCredentialList, GetUsmCredentialList, VID_LIST_BASE + 3, L"SELECT auth_password FROM usm_credentials WHERE zone=5 AND id=1",
     L"INSERT INTO usm_credentials (zone,id,user_name,auth_method,priv_method,auth_password,priv_password) VALUES "
     L"(5,1,'u',2,1,'clear','clear')"},
    {"shared secrets",
     [](OVCPMessage *request, const wchar_t *secret)
     {
        request->setField(VID_NUM_ELEMENTS, 1);
        request->setField(VID_LIST_BASE, secret);
     },
     UpdateSharedSecretList, GetSharedSecretList, VID_LIST_BASE, L"SELECT secret FROM shared_secrets WHERE zone=5 AND id=1",
     L"INSERT INTO shared_secrets (zone,id,secret) VALUES (5,1,'clear')"},
    {"ssh",
     [](OVCPMessage *request, const wchar_t *secret)
     {
        request->setField(VID_NUM_ELEMENTS, 1);
        request->setField(VID_LIST_BASE, L"admin");
        request->setField(VID_LIST_BASE + 1, secret);
        request->setField(VID_LIST_BASE + 2, 3);
     },
     UpdateSshCredentialList, GetSshCredentialList, VID_LIST_BASE + 1, L"SELECT password FROM ssh_credentials WHERE zone_uin=5 AND id=1",
     L"INSERT INTO ssh_credentials (zone_uin,id,login,password,key_id) VALUES (5,1,'admin','clear',0)"},
};

// The tests reuse zone 5 with id 1, so rows left in place by one test would collide with the next
// test's inserts or show up in its results.
void ClearLists()
{
   ClearTables({L"snmp_communities", L"usm_credentials", L"shared_secrets", L"ssh_credentials"});
}

class ZoneCredentialListsTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_ENABLE_ZONING); }
   // Runs after each test, also when an ASSERT ended it early, so neither zone objects nor rows
   // leak into the next one.
   void TearDown() override
   {
      ResetObjectStore();
      ClearLists();
   }
};
} // namespace

// Sends one entry through each list's update, reads the column directly to see what was stored,
// then reads it back through the list's own get function. Checking both sides matters: a round
// trip alone would also pass if the secret were stored in clear.
TEST_F(ZoneCredentialListsTest, SecretsAreStoredEncryptedAndComeBackInClearWithoutReachingTheLog)
{
   // Sixty characters with an accented letter, so a column or buffer that cuts the value, or a
   // conversion that loses non-ASCII characters, breaks the comparison.
   const std::wstring secret = L"Sésame-ouvre-toi 0123456789 0123456789 0123456789 0123456789";
   for (const CredentialList &list : LISTS)
   {
      SCOPED_TRACE(list.name);
      // A capture for each list, started before the update, so it spans storing, loading and the
      // attempt with the wrong key, and a hit points at the list named in the trace.
      LogCapture log;
      OVCPMessage request(0, 0);
      list.fillRequest(&request, secret.c_str());
      ASSERT_EQ(list.update(request, ZONE), RCC_SUCCESS);

      std::wstring stored = QueryValue(list.storedSecretQuery);
      // With a start position of 0, rfind can match only at the beginning, which makes this a
      // prefix test. The narrow copy is there because the message stream does not take wide
      // strings.
      EXPECT_EQ(stored.rfind(L"ovenc1:", 0), 0u) << "stored as " << std::string(stored.begin(), stored.end());
      // The prefix alone would not show that the text after it is unreadable, so the start of the
      // secret is searched for as well.
      EXPECT_EQ(stored.find(L"Sésame"), std::wstring::npos);

      OVCPMessage reply(0, 0);
      list.get(ZONE, &reply);
      EXPECT_EQ(reply.getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      EXPECT_EQ(TextField(reply, list.replySecretField), secret);
      // Another zone's key does not open the secret.
      EXPECT_STRNE(DecryptZoneSecret(ZONE + 1, stored.c_str()).cstr(), secret.c_str());
      EXPECT_FALSE(log.contains(L"Sésame")) << log.dump();
   }
}

// Each row goes in by plain SQL, past the update function, and so has no "ovenc1:" prefix. The get
// functions must hand such a value back unchanged instead of trying to decrypt it.
TEST_F(ZoneCredentialListsTest, RowsWrittenInClearStillLoad)
{
   for (const CredentialList &list : LISTS)
   {
      SCOPED_TRACE(list.name);
      ExecuteSQL(list.plainRowInsert);
      OVCPMessage reply(0, 0);
      list.get(ZONE, &reply);
      EXPECT_EQ(TextField(reply, list.replySecretField), L"clear");
   }
   // The SSH row from the loop is still there, since tables are cleared only after the test, so
   // the probes' lookup is tried on a clear value too. An empty result makes at(0) throw and fail
   // the test rather than read past the end.
   EXPECT_EQ(GetSSHCredentials(ZONE).at(0).password, std::wstring(L"clear"));
}

namespace
{
// Builds an update request with the communities in consecutive fields: two names go to
// VID_LIST_BASE and VID_LIST_BASE + 1 with a count of 2. With no names only a count of 0 is sent,
// which asks for the zone to be emptied.
OVCPMessage CommunityRequest(std::initializer_list<const wchar_t *> communities)
{
   OVCPMessage request(0, 0);
   request.setField(VID_NUM_STRINGS, static_cast<uint32_t>(communities.size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (const wchar_t *community : communities)
      request.setField(fieldId++, community);
   return request;
}

// Reads through GetCommunityList, so the result is in clear and in the order of the reply, and can
// be compared directly with what CommunityRequest was given.
std::vector<std::wstring> Communities(int32_t zoneUIN)
{
   OVCPMessage reply(0, 0);
   GetCommunityList(zoneUIN, &reply);
   std::vector<std::wstring> communities;
   for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_NUM_STRINGS); i++)
      communities.push_back(TextField(reply, VID_LIST_BASE + i));
   return communities;
}

} // namespace

TEST_F(ZoneCredentialListsTest, AReplaceWhoseThirdInsertFailsKeepsTheOldList)
{
   // The check admits ids 1 and 2 and refuses 3. The two-entry list therefore fits, while the
   // three-entry one fails only after its first two inserts were accepted.
   TableWithCheck refusingThirdEntry(L"snmp_communities",
                                     L"zone integer not null, id integer not null, community text null, PRIMARY KEY(id,zone)", L"id < 3");
   ASSERT_EQ(UpdateCommunityList(CommunityRequest({L"old-1", L"old-2"}), ZONE), RCC_SUCCESS);

   EXPECT_EQ(UpdateCommunityList(CommunityRequest({L"new-1", L"new-2", L"new-3"}), ZONE), RCC_DB_FAILURE);
   // Without a rollback the zone would now hold new-1 and new-2, or nothing, as the old rows have
   // to go before ids 1 and 2 can be used again.
   EXPECT_EQ(Communities(ZONE), (std::vector<std::wstring>{L"old-1", L"old-2"}));

   // An empty list empties the zone.
   EXPECT_EQ(UpdateCommunityList(CommunityRequest({}), ZONE), RCC_SUCCESS);
   EXPECT_TRUE(Communities(ZONE).empty());
}

namespace
{
// Writes the row directly, with a clear password and key 0. The login is placed between the quotes
// as it is, so it must not contain a quote itself.
void StoreSshCredential(int32_t zoneUIN, int id, const wchar_t *login)
{
   ExecuteSQL((L"INSERT INTO ssh_credentials (zone_uin,id,login,password,key_id) VALUES (" + std::to_wstring(zoneUIN) + L"," +
               std::to_wstring(id) + L",'" + login + L"','p',0)")
                  .c_str());
}

// The zones of the all-zones SSH and community lists the user gets, in
// their order.
std::wstring FullSshZones(uint32_t userId)
{
   OVCPMessage reply(0, 0);
   GetFullSshCredentialList(userId, &reply);
   std::wstring zones;
   // Each entry takes a block of ten fields with the zone in the first, so the third entry's zone
   // is at VID_LIST_BASE + 20. A zone is listed once for each of its rows.
   for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_NUM_ELEMENTS); i++)
      zones += std::to_wstring(reply.getFieldAsInt32(VID_LIST_BASE + 10 * i)) + L" ";
   return zones;
}

std::wstring FullCommunityZones(uint32_t userId)
{
   OVCPMessage reply(0, 0);
   GetFullCommunityList(userId, &reply);
   std::wstring zones;
   // Here the zones form a list of their own beside the communities: entry i has its zone at
   // VID_LIST_BASE_2 + i, without the blocks of ten used for SSH.
   for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_NUM_STRINGS); i++)
      zones += std::to_wstring(reply.getFieldAsInt32(VID_LIST_BASE_2 + i)) + L" ";
   return zones;
}
} // namespace

// Three zones give USER different rights, and only the one with ACCESS_READ_CREDENTIALS may appear
// beside the global rows of zone -1.
TEST_F(ZoneCredentialListsTest, AllZonesListsHoldTheGlobalRowsAndTheZonesWhoseCredentialsTheUserMayRead)
{
   Insert(std::make_shared<Zone>(3, L"readable"))->setUserAccess(USER, ACCESS_READ);
   Insert(std::make_shared<Zone>(5, L"credentials"))->setUserAccess(USER, ACCESS_READ | ACCESS_READ_CREDENTIALS);
   Insert(std::make_shared<Zone>(7, L"modifiable"))->setUserAccess(USER, ACCESS_MODIFY);
   // The zones are stored in neither ascending nor descending order, so the expected strings can
   // come only from the sorting of the lists: ascending for SSH, descending for communities.
   for (int32_t zoneUIN : {7, -1, 3, 11, 5})
   {
      StoreSshCredential(zoneUIN, 1, L"first");
      // A second row for each zone shows that the filter keeps or drops all of a zone's rows,
      // hence the doubled numbers in the SSH column.
      StoreSshCredential(zoneUIN, 2, L"second");
      ASSERT_EQ(UpdateCommunityList(CommunityRequest({L"c"}), zoneUIN), RCC_SUCCESS);
   }

   struct Case
   {
      uint32_t userId;
      const wchar_t *sshZones;
      const wchar_t *communityZones;
   } cases[] = {
       // Zone 11 has rows but no zone object; reading zone 3 shows none of its secrets.
       {0, L"-1 -1 3 3 5 5 7 7 11 11 ", L"11 7 5 3 -1 "},
       // Changing zone 7 is not reading its secrets.
       {USER, L"-1 -1 5 5 ", L"5 -1 "},
       {USER + 1, L"-1 -1 ", L"-1 "},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.userId);
      EXPECT_EQ(FullSshZones(c.userId), c.sshZones);
      EXPECT_EQ(FullCommunityZones(c.userId), c.communityZones);
   }
}

TEST_F(ZoneCredentialListsTest, TheProbesGetTheZonesOwnSshCredentialsBeforeTheGlobalOnes)
{
   // The second entry starts ten fields after the first and leaves out its key field,
   // VID_LIST_BASE + 12.
   OVCPMessage request(0, 0);
   request.setField(VID_NUM_ELEMENTS, 2);
   request.setField(VID_LIST_BASE, L"zone-first");
   request.setField(VID_LIST_BASE + 1, L"secret-1");
   request.setField(VID_LIST_BASE + 2, 4);
   request.setField(VID_LIST_BASE + 10, L"zone-second");
   request.setField(VID_LIST_BASE + 11, L"secret-2");
   ASSERT_EQ(UpdateSshCredentialList(request, ZONE), RCC_SUCCESS);
   // This row is stored in clear while the zone's own are encrypted, so one lookup has to cope
   // with both forms.
   StoreSshCredential(-1, 1, L"global");
   StoreSshCredential(ZONE + 1, 1, L"other-zone");

   std::vector<SSHCredentials> credentials = GetSSHCredentials(ZONE);
   // Two rows of the zone and one global make three; a fourth would mean that the other zone's row
   // came through. The assertion also guards the indexing below.
   ASSERT_EQ(credentials.size(), 3u);
   EXPECT_STREQ(credentials[0].login, L"zone-first");
   EXPECT_STREQ(credentials[0].password, L"secret-1");
   EXPECT_EQ(credentials[0].keyId, 4u);
   EXPECT_STREQ(credentials[1].login, L"zone-second");
   EXPECT_STREQ(credentials[1].password, L"secret-2");
   EXPECT_STREQ(credentials[2].login, L"global");
}

TEST_F(ZoneCredentialListsTest, TheSnmpProbesReadStoredCommunitiesInClear)
{
   ASSERT_EQ(UpdateCommunityList(CommunityRequest({L"zone-community"}), ZONE), RCC_SUCCESS);
   ASSERT_EQ(UpdateCommunityList(CommunityRequest({L"global-community"}), -1), RCC_SUCCESS);
   // The caller owns the returned list, so the unique_ptr frees it even if the assertion below
   // leaves the test.
   std::unique_ptr<StringList> communities(GetSnmpCommunities(ZONE));
   ASSERT_EQ(communities->size(), 2);
   EXPECT_STREQ(communities->get(0), L"zone-community");
   EXPECT_STREQ(communities->get(1), L"global-community");
}
