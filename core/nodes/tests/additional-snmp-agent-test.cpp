// Additional SNMP agents in the forms clients send and read (JSON and
// message) and as rows: what a client's JSON may and may not give, an
// address that stands for the node's primary one, and the versions the
// library does not speak. SQLite and the PostgreSQL test server.
#include "core-db-environment.h"
#include "snmp-agent-text.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<AdditionalSnmpAgent> FromJson(const char *text, uint32_t *rcc)
{
   json_error_t error;
   json_t *json = json_loads(text, JSON_DECODE_ANY, &error);
   EXPECT_NE(json, nullptr) << text;
   std::unique_ptr<AdditionalSnmpAgent> agent(AdditionalSnmpAgent::createFromJson(json, rcc));
   json_decref(json);
   return agent;
}

const char *const V3_AGENT = R"({"name":"sub","address":"10.1.2.3","port":1161,"version":"3","authName":"monitor",
   "authMethod":"sha256","privMethod":"aes-128","authPassword":"auth-1","privPassword":"priv-1","contextName":"vlan-20"})";

std::string JsonText(json_t *json)
{
   char *text = json_dumps(json, JSON_SORT_KEYS | JSON_COMPACT);
   std::string result = text;
   free(text);
   json_decref(json);
   return result;
}

const wchar_t *const INSERT = L"INSERT INTO node_snmp_agents (node_id,name,ip_addr,port,snmp_version,auth_name,auth_password,"
                              L"priv_password,usm_methods,context_name) VALUES (?,?,?,?,?,?,?,?,?,?)";
const wchar_t *const SELECT = L"SELECT name,ip_addr,port,snmp_version,auth_name,auth_password,priv_password,usm_methods,context_name "
                              L"FROM node_snmp_agents WHERE node_id=";

class AdditionalSnmpAgentRows : public testing::Test
{
 protected:
   void SetUp() override { ClearTables({L"node_snmp_agents"}); }

   // The agents of the node's rows, by name.
   static std::vector<AdditionalSnmpAgent> Load(uint32_t nodeId, const uuid &nodeGuid)
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      std::wstring query = SELECT + std::to_wstring(nodeId) + L" ORDER BY name";
      db_result_t *result = DBSelect(hdb, query.c_str());
      std::vector<AdditionalSnmpAgent> agents;
      for (int row = 0; (result != nullptr) && (row < DBGetNumRows(result)); row++)
         agents.emplace_back(result, row, nodeGuid);
      if (result != nullptr)
         DBFreeResult(result);
      DBConnectionPoolReleaseConnection(hdb);
      return agents;
   }
};
} // namespace

TEST(AdditionalSnmpAgent, ClientJsonIsCheckedMemberByMember)
{
   struct Case
   {
      const char *name;
      const char *json;
      const char *agent; // null: refused
   } cases[] = {
       {"without port and address", R"({"name":"ups","version":"2c"})", "ups|-|161|1|2||||0/0|"},
       {"null address and password", R"({"name":"ups","address":null,"version":"1","authName":"public","authPassword":null})",
        "ups|-|161|0|2|public|||0/0|"},
       {"IPv6 address", R"({"name":"ups","address":"2001:db8::5","version":"v2c","authName":"public"})",
        "ups|2001:db8::5|161|1|2|public|||0/0|"},
       {"USM user with methods", V3_AGENT, "sub|10.1.2.3|1161|3|3|monitor|auth-1|priv-1|4/2|vlan-20"},
       {"name cut to 63 characters", R"({"name":"0123456789012345678901234567890123456789012345678901234567890123456789","version":"2c"})",
        "012345678901234567890123456789012345678901234567890123456789012|-|161|1|2||||0/0|"},
       {"port 0", R"({"name":"ups","port":0,"version":"2c"})", nullptr},
       {"port 70000", R"({"name":"ups","port":70000,"version":"2c"})", nullptr},
       {"port as text", R"({"name":"ups","port":"161","version":"2c"})", nullptr},
       {"no version", R"({"name":"ups","address":"10.1.2.3","port":161,"authName":"public"})", nullptr},
       {"unknown version", R"({"name":"ups","version":"4"})", nullptr},
       {"loopback address", R"({"name":"ups","address":"127.0.0.1","version":"2c"})", nullptr},
       {"address that does not parse", R"({"name":"ups","address":"ups.local","version":"2c"})", nullptr},
       {"address as number", R"({"name":"ups","address":5,"version":"2c"})", nullptr},
       {"no name", R"({"version":"2c"})", nullptr},
       {"empty name", R"({"name":"","version":"2c"})", nullptr},
       {"unknown authentication method", R"({"name":"ups","version":"3","authMethod":"sha999"})", nullptr},
       {"privacy method as number", R"({"name":"ups","version":"3","privMethod":2})", nullptr},
       {"password as number", R"({"name":"ups","version":"2c","authPassword":7})", nullptr},
       {"context name as flag", R"({"name":"ups","version":"2c","contextName":true})", nullptr},
       {"not an object", R"(["ups"])", nullptr},
   };
   for (const Case &c : cases)
   {
      uint32_t rcc = 0xFFFF;
      std::unique_ptr<AdditionalSnmpAgent> agent = FromJson(c.json, &rcc);
      if (c.agent == nullptr)
      {
         EXPECT_EQ(agent, nullptr) << c.name;
         EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << c.name;
         continue;
      }
      ASSERT_NE(agent, nullptr) << c.name;
      EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_SUCCESS)) << c.name;
      EXPECT_EQ(AgentText(*agent), c.agent) << c.name;
   }
}

TEST(AdditionalSnmpAgent, JsonCarriesPasswordsAndACommunityOnlyWhenAskedFor)
{
   uint32_t rcc;
   std::unique_ptr<AdditionalSnmpAgent> v3 = FromJson(V3_AGENT, &rcc);
   std::unique_ptr<AdditionalSnmpAgent> v2c = FromJson(R"({"name":"ups","version":"2c","authName":"public"})", &rcc);
   ASSERT_NE(v3, nullptr);
   ASSERT_NE(v2c, nullptr);
   EXPECT_EQ(JsonText(v3->toJson(false)), R"({"address":"10.1.2.3","authMethod":"sha256","authName":"monitor","contextName":"vlan-20",)"
                                          R"("name":"sub","port":1161,"privMethod":"aes-128","version":"3"})");
   EXPECT_EQ(JsonText(v3->toJson(true)),
             R"({"address":"10.1.2.3","authMethod":"sha256","authName":"monitor","authPassword":"auth-1","contextName":"vlan-20",)"
             R"("name":"sub","port":1161,"privMethod":"aes-128","privPassword":"priv-1","version":"3"})");
   EXPECT_EQ(JsonText(v2c->toJson(false)), R"({"address":null,"authMethod":"none","contextName":"","name":"ups","port":161,)"
                                           R"("privMethod":"none","version":"2c"})");
   EXPECT_EQ(JsonText(v2c->toJson(true)),
             R"({"address":null,"authMethod":"none","authName":"public","authPassword":null,)"
             R"("contextName":"","name":"ups","port":161,"privMethod":"none","privPassword":null,"version":"2c"})");
}

TEST(AdditionalSnmpAgent, MessageRoundTripKeepsEveryField)
{
   uint32_t rcc;
   std::vector<std::unique_ptr<AdditionalSnmpAgent>> sent;
   sent.push_back(FromJson(R"({"name":"ups","address":"10.1.2.4","port":16100,"version":"2c","authName":"public"})", &rcc));
   sent.push_back(FromJson(V3_AGENT, &rcc));
   OVCPMessage msg;
   msg.setField(VID_NUM_ADDITIONAL_SNMP_AGENTS, static_cast<uint32_t>(sent.size()));
   for (size_t i = 0; i < sent.size(); i++)
      sent[i]->fillMessage(&msg, VID_ADDITIONAL_SNMP_AGENTS_BASE + static_cast<uint32_t>(i) * 10);

   ASSERT_EQ(msg.getFieldAsUInt32(VID_NUM_ADDITIONAL_SNMP_AGENTS), 2u);
   for (uint32_t i = 0; i < 2; i++)
      EXPECT_EQ(AgentText(AdditionalSnmpAgent(msg, VID_ADDITIONAL_SNMP_AGENTS_BASE + i * 10)), AgentText(*sent[i]));
   EXPECT_EQ(AgentText(AdditionalSnmpAgent(msg, VID_ADDITIONAL_SNMP_AGENTS_BASE + 10)),
             "sub|10.1.2.3|1161|3|3|monitor|auth-1|priv-1|4/2|vlan-20");
}

TEST_F(AdditionalSnmpAgentRows, AddressThatIsNoValidUnicastStandsForThePrimaryOne)
{
   OVCPMessage in;
   in.setField(VID_ADDITIONAL_SNMP_AGENTS_BASE, L"local");
   in.setField(VID_ADDITIONAL_SNMP_AGENTS_BASE + 1, InetAddress::parse(L"169.254.10.10"));
   in.setField(VID_ADDITIONAL_SNMP_AGENTS_BASE + 2, static_cast<uint16_t>(161));
   in.setField(VID_ADDITIONAL_SNMP_AGENTS_BASE + 3, static_cast<uint16_t>(SNMP_VERSION_2C));
   in.setFieldFromMBString(VID_ADDITIONAL_SNMP_AGENTS_BASE + 4, "public");
   AdditionalSnmpAgent agent(in, VID_ADDITIONAL_SNMP_AGENTS_BASE);

   OVCPMessage out;
   agent.fillMessage(&out, VID_ADDITIONAL_SNMP_AGENTS_BASE);
   EXPECT_TRUE(out.isFieldExist(VID_ADDITIONAL_SNMP_AGENTS_BASE + 2));
   EXPECT_FALSE(out.isFieldExist(VID_ADDITIONAL_SNMP_AGENTS_BASE + 1));
   json_t *json = agent.toJson(false);
   EXPECT_TRUE(json_is_null(json_object_get(json, "address")));
   json_decref(json);

   uuid nodeGuid = uuid::generate();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *insert = DBPrepare(hdb, INSERT);
   ASSERT_NE(insert, nullptr);
   DBBind(insert, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(91));
   EXPECT_TRUE(agent.saveToDatabase(insert, nodeGuid));
   DBFreeStatement(insert);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM node_snmp_agents WHERE node_id=91 AND ip_addr IS NULL"), L"1");
   std::vector<AdditionalSnmpAgent> loaded = Load(91, nodeGuid);
   ASSERT_EQ(loaded.size(), 1u);
   EXPECT_EQ(AgentText(loaded[0]), "local|-|161|1|2|public|||0/0|");
}

TEST_F(AdditionalSnmpAgentRows, VersionsTheLibraryDoesNotSpeakLoadAsInvalid)
{
   for (int version : {0, 1, 2, 3, 9})
   {
      std::wstring sql = L"INSERT INTO node_snmp_agents (node_id,name,ip_addr,port,snmp_version,auth_name,usm_methods) VALUES (92,'v" +
                         std::to_wstring(version) + L"','10.0.0.1',161," + std::to_wstring(version) + L",'public',0)";
      ExecuteSQL(sql.c_str());
   }
   std::vector<int> versions;
   for (const AdditionalSnmpAgent &agent : Load(92, uuid::generate()))
      versions.push_back(agent.getVersion());
   EXPECT_EQ(versions, (std::vector<int>{0, 1, 127, 3, 127}));
}
