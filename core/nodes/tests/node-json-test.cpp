// The node's JSON form: its logins, passwords, community and shared secrets
// reach only a user who asks for them and may read the node's credentials,
// never an export or an audit value; and the forms of the values the web interface reads.
#include "reconcile-fixture.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-nodes-json.h>

#include <jansson.h>

#include <string>

namespace
{
// Three users who can all read the node: the second may also change it, the third may also read
// its credentials but not change it.
constexpr uint32_t READER = 7;
constexpr uint32_t EDITOR = 8;
constexpr uint32_t KEY_HOLDER = 9;

// Gives the node recognisable secret texts that the tests can search for in the finished JSON.
class NodeJson : public ReconcileTest
{
 protected:
   void SetUp() override
   {
      ReconcileTest::SetUp();
      node = Insert(std::make_shared<Node>(L"router", InetAddress::LOOPBACK, 0));
      node->setSshCredentials(L"admin", L"ssh-secret");
      node->setSharedSecret(L"agent-secret");
      SNMP_SecurityContext context("public-community");
      context.setAuthPassword("auth-secret");
      node->setSnmpSecurityContext(context);
      node->setUserAccess(READER, ACCESS_READ);
      node->setUserAccess(EDITOR, ACCESS_READ | ACCESS_MODIFY);
      node->setUserAccess(KEY_HOLDER, ACCESS_READ | ACCESS_READ_CREDENTIALS);
   }

   // Takes over the caller's reference and releases it, so a freshly built object can be passed
   // straight in and must not be used afterwards. The compact form has no spaces after colons,
   // which the search for "sshPort":22 relies on.
   static std::string Dump(json_t *json)
   {
      char *text = json_dumps(json, JSON_COMPACT);
      std::string dumped(text);
      free(text);
      json_decref(json);
      return dumped;
   }

   std::shared_ptr<Node> node;
};

// Secrets need both the request flag and the credentials right: the right to modify is not enough,
// nor is the right to read credentials without asking. The export and audit cases pass the flag
// too and must still come out without secrets.
TEST_F(NodeJson, SecretsReachOnlyAReaderOfCredentialsWhoAsksForThem)
{
   const struct
   {
      const char *caller;
      std::string json;
      bool secrets;
   } cases[] = {
       {"reader asking", Dump(ObjectJsonForUser(*node, READER, NODE_JSON_SECRETS)), false},
       {"editor asking", Dump(ObjectJsonForUser(*node, EDITOR, NODE_JSON_SECRETS)), false},
       {"key holder not asking", Dump(ObjectJsonForUser(*node, KEY_HOLDER, 0)), false},
       {"export", Dump(ObjectJsonWithoutSecrets(*node, NODE_JSON_SECRETS)), false},
       {"audit value", Dump(ObjectJsonWithoutSecrets(*node, 2 | NODE_JSON_SECRETS)), false},
       {"key holder asking", Dump(ObjectJsonForUser(*node, KEY_HOLDER, NODE_JSON_SECRETS)), true},
   };
   for (const auto &c : cases)
   {
      // The list mixes secret values with quoted key names, so a withheld secret must lose its key
      // as well, not just its value. The key holder's case must contain every one of them, which
      // shows that the search texts do occur when secrets are included.
      for (const char *secret :
           {"ssh-secret", "agent-secret", "auth-secret", "public-community", "\"sshLogin\"", "\"vncPassword\"", "\"sharedSecret\""})
         EXPECT_EQ(c.json.find(secret) != std::string::npos, c.secrets) << c.caller << ": " << secret;
      // An ordinary field must survive in all cases, so an empty document could not pass.
      EXPECT_NE(c.json.find("\"sshPort\":22"), std::string::npos) << c.caller;
   }
}

TEST_F(NodeJson, ValuesTakeTheFormsTheWebInterfaceReads)
{
   node->setCertificateMapping(7, nullptr);
   node->setCapabilities(NC_IS_SNMP | NC_IS_NETCONF);
   node->decommission(5000000000, false);
   json_t *json = node->toJson(0);
   // Nested values are borrowed from json; the single release at the end frees them all.
   json_t *agent = json_object_get(json, "agent");
   EXPECT_STREQ(json_string_value(json_object_get(agent, "certificateMappingMethod")), "commonName") << "methods above 3";
   EXPECT_STREQ(json_string_value(json_object_get(agent, "certificateFingerprint")), "") << "no pinned certificate";
   json_t *capabilities = json_object_get(json, "capabilities");
   EXPECT_TRUE(json_is_true(json_object_get(capabilities, "isNetconf")));
   // A capability that is not set must be present as false; json_is_false fails on a missing key.
   EXPECT_TRUE(json_is_false(json_object_get(capabilities, "isBridge")));
   EXPECT_TRUE(json_is_true(json_object_get(json_object_get(json, "state"), "decommissioned")));
   // These keys must be present with an explicit null, unlike chassisPlacementConfig below, which
   // must be missing altogether.
   EXPECT_TRUE(json_is_null(json_object_get(json, "vlans")));
   EXPECT_TRUE(json_is_null(json_object_get(json, "sysDescription")));
   EXPECT_TRUE(json_is_null(json_object_get(json, "downSince")));
   EXPECT_TRUE(json_is_null(json_object_get(json_object_get(json, "snmp"), "trap")));
   EXPECT_STREQ(json_string_value(json_object_get(json, "type")), "Unknown");
   EXPECT_EQ(json_object_get(json, "chassisPlacementConfig"), nullptr) << "no chassis placement stored";
   json_decref(json);
}

TEST_F(NodeJson, ANodeNotInARackIsAtPositionZero)
{
   json_t *placement = json_object();
   // The position is the return value, while the other placement values are written into the
   // object passed in. Without a rack the height is still 1, not 0.
   EXPECT_EQ(node->getRackPlacement(placement), 0u);
   EXPECT_EQ(json_integer_value(json_object_get(placement, "rackHeight")), 1);
   json_decref(placement);
   // With nothing stored the getter returns null, which matches the missing key in the JSON form.
   EXPECT_EQ(node->getChassisPlacement(), nullptr);
}
} // namespace
