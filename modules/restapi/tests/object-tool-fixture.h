// Object tools run through the web API: tools created through the route
// with their input fields and access lists, a container and a node served by
// the test agent (which records the arguments of "Test.Record"), the node
// also its own SSH proxy to the test sshd, and the argv printer of the
// session tests as the server command.
#pragma once

#include "object-operations-fixture.h"
#include "sshd-peer.h"
#include "test-agent-actions.h"
#include "test-agent.h"

#include <ovcore-classes-container.h>
#include <ovcore-comm-agent-connection.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-nodes-proxies.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovcore-security-system-rights.h>

#include <ovsl-library.h>

#include <csignal>
#include <mutex>
#include <string>
#include <vector>

// The arguments of the last "Test.Record" any test agent of the process ran.
std::vector<std::wstring> RecordedToolArguments();

// The text as a JSON string, quotes included.
inline std::string Quoted(const std::string &text)
{
   json_t *value = json_string(text.c_str());
   char *dumped = json_dumps(value, JSON_ENCODE_ANY);
   std::string quoted(dumped);
   free(dumped);
   json_decref(value);
   return quoted;
}

inline void AddLibraryScript(const wchar_t *name, const wchar_t *source)
{
   static OVSL_ServerEnv env;
   static uint32_t nextId = 8100;
   GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(++nextId, uuid::generate(), name, MemCopyStringW(source), &env));
}

class ObjectToolTest : public ObjectOperationsTest
{
 protected:
   static constexpr uint32_t EVERYONE = 0x40000000;
   static constexpr uint32_t SSH_KEY_ID = 1;

   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      // A login to sshd through the agent may take long on a busy machine.
      g_agentCommandTimeout = 4000;
      manager = NewUser(SYSTEM_ACCESS_MANAGE_TOOLS);
      actor = NewUser();
      site = insert(std::make_shared<Container>(L"tool site"), g_infrastructureServiceRoot);
      site->setUserAccess(actor.id, ALL_OBJECT_RIGHTS);
      agent.config().options["ssh.key." + std::to_string(SSH_KEY_ID)] = SshdPeer::get().keyFile();
      ASSERT_TRUE(agent.start());
      node = insert(std::make_shared<Node>(L"tool host", InetAddress::LOOPBACK, 0), site);
      node->setCapabilities(NC_IS_NATIVE_AGENT | NC_IS_SSH);
      node->setAgentPort(agent.port());
      node->setProxy(ProxyKind::SSH, node->getId());
      node->setSshPort(SshdPeer::get().port());
      node->setSshCredentials(SshdPeer::get().user().c_str(), L"");
      node->setSshKeyId(SSH_KEY_ID);
   }
   void TearDown() override { agent.stop(); }

   // The new tool's identifier; the definition is the store's JSON form,
   // usable by everyone unless it names its own "acl".
   uint32_t createTool(const std::string &type, const std::string &data, const std::string &extra = "")
   {
      std::string body = R"({"name":"tool )" + std::to_string(++s_toolSequence) + R"(","type":")" + type + R"(","data":)" + Quoted(data) +
                         (extra.empty() ? std::string(R"(,"acl":[)") + std::to_string(EVERYONE) + "]" : "," + extra) + "}";
      ApiReply reply = Post(manager, "/v1/object-tools", body);
      EXPECT_EQ(reply.status, 201) << body << " " << reply.body;
      return static_cast<uint32_t>(json_integer_value(json_object_get(reply.json.get(), "id")));
   }

   ApiReply execute(const ApiUser &user, uint32_t toolId, const std::string &body)
   {
      return Post(user, "/v1/object-tools/" + std::to_string(toolId) + "/execute", body);
   }

   std::string on(const NetObj &object, const std::string &more = "") const
   {
      return R"({"objectId":)" + std::to_string(object.getId()) + more + "}";
   }

   static std::string Member(const ApiReply &reply, const char *name)
   {
      const char *text = json_string_value(json_object_get(reply.json.get(), name));
      return (text != nullptr) ? text : "";
   }

   ApiUser manager;
   ApiUser actor;
   std::shared_ptr<Container> site;
   std::shared_ptr<Node> node;
   TestAgent agent;

 private:
   static inline int s_toolSequence = 0;
};
