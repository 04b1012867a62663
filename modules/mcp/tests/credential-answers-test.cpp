// Every answer that can carry a node's credentials, walked for a user who
// may read the nodes, one who may also change them and one who may read
// their credentials: the web API's object forms, the AI assistant's
// get-object called directly and through the MCP route, and the client
// protocol's object message as the object stream fills and masks it. Only
// the reader of credentials ever sees one.
#include "mcp-endpoint.h"
#include "object-change-fixture.h"
#include "object-lookup.h"
#include "registration.h"

#include <ovcore-sessions-object-fields.h>
#include <ovcore-security-system-rights.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovunicode-string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Each secret is set once, on one of the two nodes, and found by its text.
const char AGENT_SECRET[] = "s3cret-agent";
const char COMMUNITY[] = "s3cret-community";
const char SSH_LOGIN[] = "s3cret-ssh-login";
const char SSH_PASSWORD[] = "s3cret-ssh-password";
const char VNC_PASSWORD[] = "s3cret-vnc";
const char TRAP_COMMUNITY[] = "s3cret-trap";
const char SECOND_AGENT_COMMUNITY[] = "s3cret-second-agent";
const char V3_AUTH_PASSWORD[] = "s3cret-v3-auth";
const char V3_PRIV_PASSWORD[] = "s3cret-v3-priv";

const std::vector<const char *> ALL_SECRETS = {AGENT_SECRET,   COMMUNITY, SSH_LOGIN, SSH_PASSWORD, VNC_PASSWORD, TRAP_COMMUNITY,
                                               SECOND_AGENT_COMMUNITY, V3_AUTH_PASSWORD, V3_PRIV_PASSWORD};

class CredentialAnswersTest : public ObjectChangeTest
{
 protected:
   static void SetUpTestSuite()
   {
      ObjectChangeTest::SetUpTestSuite();
      static bool registered = false;
      if (registered)
         return;
      registered = true;
      CreateAssistantFunctionList();
      ASSERT_TRUE(InitializeMcpModule(nullptr));
   }

   void SetUp() override
   {
      ObjectChangeTest::SetUp();
      community = Insert(std::make_shared<Node>(L"vault-v2c", Address(L"10.91.0.1"), 0));
      community->setSharedSecret(UTF8ToWide(AGENT_SECRET).c_str());
      community->setSnmpCommunity(COMMUNITY);
      community->setSnmpTrapCommunity(TRAP_COMMUNITY);
      community->setSshCredentials(UTF8ToWide(SSH_LOGIN).c_str(), UTF8ToWide(SSH_PASSWORD).c_str());
      community->setVncPassword(UTF8ToWide(VNC_PASSWORD).c_str());
      json_t *agents = json_pack("{s:{s:[{s:s,s:s,s:s}]}}", "snmp", "agents", "name", "second", "version", "2c", "authName",
                                 SECOND_AGENT_COMMUNITY);
      EXPECT_EQ(community->modifyFromJSON(agents, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(agents);
      usm = Insert(std::make_shared<Node>(L"vault-v3", Address(L"10.91.0.2"), 0));
      usm->setSnmpUSMCredentials("monitor", V3_AUTH_PASSWORD, V3_PRIV_PASSWORD, SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128);
   }

   // The text an answer gives the user about the node.
   using Surface = std::function<std::string(const ApiUser &, const std::shared_ptr<Node> &)>;

   static std::string WebGet(const ApiUser &user, const std::string &path)
   {
      ApiReply reply = Get(user, path);
      EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
      return reply.body;
   }

   static std::string McpGetObject(const ApiUser &user, const NetObj &node)
   {
      ApiReply reply = Post(user, "/mcp",
                            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get-object","arguments":{"object":")" +
                                std::to_string(node.getId()) + R"("}}})");
      EXPECT_EQ(reply.status, 200) << reply.body;
      EXPECT_NE(reply.body.find("vault-"), std::string::npos) << reply.body;
      return reply.body;
   }

   // The credential fields of the object message the client's object
   // stream sends, filled and masked as it fills and masks them.
   static std::string ClientObjectMessage(const ApiUser &user, Node &node)
   {
      OVCPMessage msg;
      node.fillMessage(&msg, user.id, true);
      MaskObjectCredentials(&msg, node, user.id);
      std::vector<uint32_t> fields = {VID_SHARED_SECRET,        VID_SNMP_AUTH_OBJECT,       VID_SNMP_AUTH_PASSWORD,    VID_SNMP_PRIV_PASSWORD,
                                      VID_SSH_LOGIN,            VID_SSH_PASSWORD,           VID_VNC_PASSWORD,          VID_ALT_SNMP_AUTH_OBJECT,
                                      VID_ALT_SNMP_AUTH_PASSWORD, VID_ALT_SNMP_PRIV_PASSWORD};
      for (uint32_t offset = 4; offset <= 6; offset++)
         fields.push_back(VID_ADDITIONAL_SNMP_AGENTS_BASE + offset);
      EXPECT_EQ(msg.getFieldAsInt32(VID_NUM_ADDITIONAL_SNMP_AGENTS), static_cast<int32_t>(node.getAdditionalSnmpAgents().size()));
      std::string text;
      for (uint32_t field : fields)
      {
         wchar_t value[256] = L"";
         msg.getFieldAsString(field, value, 256);
         text += WideToUTF8(value) + "\n";
      }
      return text;
   }

   std::shared_ptr<Node> community, usm;
};

TEST_F(CredentialAnswersTest, OnlyAReaderOfCredentialsSeesThemInAnyAnswer)
{
   struct Viewer
   {
      const char *who;
      uint64_t rights;
      bool seesCredentials;
      ApiUser user;
   } viewers[] = {
       {"a reader", OBJECT_ACCESS_READ, false},
       {"a user who may change the nodes", OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, false},
       {"a reader of credentials", OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_CREDENTIALS, true},
   };
   for (Viewer &viewer : viewers)
   {
      viewer.user = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
      community->setUserAccess(viewer.user.id, viewer.rights);
      usm->setUserAccess(viewer.user.id, viewer.rights);
   }

   const std::vector<const char *> SNMP_SECRETS = {COMMUNITY, TRAP_COMMUNITY, SECOND_AGENT_COMMUNITY, V3_AUTH_PASSWORD, V3_PRIV_PASSWORD};
   struct Place
   {
      const char *name;
      Surface answer;
      std::vector<const char *> carries; // what the reader of credentials sees there
      bool namesUsmUser = true; // false where it is not shown or is masked too
   } places[] = {
       {"web API object", [](const ApiUser &u, const std::shared_ptr<Node> &n) { return WebGet(u, PathOf(n)); }, ALL_SECRETS},
       {"web API SNMP settings", [](const ApiUser &u, const std::shared_ptr<Node> &n) { return WebGet(u, PathOf(n, "/snmp")); },
        SNMP_SECRETS},
       {"web API agent settings", [](const ApiUser &u, const std::shared_ptr<Node> &n) { return WebGet(u, PathOf(n, "/agent")); },
        {AGENT_SECRET}, false},
       {"web API bulk details",
        [](const ApiUser &u, const std::shared_ptr<Node> &n)
        {
           ApiReply reply = Post(u, "/v1/objects/details", R"({"ids":[)" + std::to_string(n->getId()) + "]}");
           EXPECT_EQ(reply.status, 200) << reply.body;
           return reply.body;
        },
        ALL_SECRETS},
       {"AI get-object",
        [](const ApiUser &u, const std::shared_ptr<Node> &n)
        {
           json_t *arguments = json_pack("{s:s}", "object", std::to_string(n->getId()).c_str());
           std::string answer = F_GetObject(arguments, u.id);
           json_decref(arguments);
           return answer;
        },
        ALL_SECRETS},
       {"MCP get-object", [](const ApiUser &u, const std::shared_ptr<Node> &n) { return McpGetObject(u, *n); }, ALL_SECRETS},
       {"client object message", [](const ApiUser &u, const std::shared_ptr<Node> &n) { return ClientObjectMessage(u, *n); },
        ALL_SECRETS, false},
   };
   for (const Viewer &viewer : viewers)
   {
      for (const Place &place : places)
      {
         std::string answers = place.answer(viewer.user, community) + place.answer(viewer.user, usm);
         for (const char *secret : ALL_SECRETS)
         {
            bool carried = std::find(place.carries.begin(), place.carries.end(), secret) != place.carries.end();
            EXPECT_EQ(answers.find(secret) != std::string::npos, viewer.seesCredentials && carried)
                << viewer.who << ", " << place.name << ": " << secret;
         }
         if (place.namesUsmUser)
            EXPECT_NE(answers.find("monitor"), std::string::npos) << viewer.who << ", " << place.name << ": a USM user name is no secret";
      }
   }
}

// The answer to a change, of the object or of one of its property groups,
// is the changed object for its user: with the credentials only for one
// who may also read them.
TEST_F(CredentialAnswersTest, TheAnswerToAChangeCarriesCredentialsOnlyForTheirReader)
{
   ApiUser editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {community});
   ApiUser keyHolder = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_READ_CREDENTIALS, {community});
   for (const auto &[user, sees] : {std::pair<const ApiUser &, bool>{editor, false}, {keyHolder, true}})
   {
      for (const char *path : {"", "/polling"})
      {
         ApiReply reply = Patch(user, PathOf(community, path), path[0] == 0 ? R"({"comments":"seen"})" : R"({"requiredPollCount":2})");
         ASSERT_EQ(reply.status, 200) << path << ": " << reply.body;
         for (const char *secret : {AGENT_SECRET, COMMUNITY, SSH_PASSWORD, VNC_PASSWORD, TRAP_COMMUNITY, SECOND_AGENT_COMMUNITY})
            EXPECT_EQ(reply.body.find(secret) != std::string::npos, sees) << path << ": " << secret;
      }
   }
}
} // namespace
