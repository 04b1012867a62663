// The administrator's first session on a new installation, as a new user has
// it: the password the database manager printed logs in over the client port
// and the web API, the built-in roots are listed, a container, a node and a
// map are made and an item's threshold is changed, and all of it is there
// after a restart; with the web API module named in the configuration, its
// routes are served beside the built-in ones.
#include "server-run-fixture.h"

#include <ovcore-objects-classes.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-test-client.h>
#include <ovrcc.h>
#include <ovversion.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int16_t AUTH_PASSWORD = 0;
constexpr int16_t DCO_TYPE_ITEM = 1;
// A node that is never polled: ICMP, agent, SNMP, EtherNet/IP, SSH, Modbus
// and VNC off.
constexpr uint32_t NEW_NODE_WITHOUT_POLLS = 0x0001 | 0x0002 | 0x0004 | 0x0040 | 0x0200 | 0x0400 | 0x0800;
// Threshold i of an item's message begins at VID_LIST_BASE_2 + 20 * i: its
// id first, its value at offset 8.
constexpr uint32_t THRESHOLD_FIELD_BASE = VID_LIST_BASE_2;
constexpr uint32_t THRESHOLD_VALUE_OFFSET = 8;

// The built-in roots: entire network, infrastructure services, templates,
// assets, network maps, dashboards, business services.
const std::vector<uint32_t> BUILT_IN_ROOTS = {1, 2, 3, 5, 6, 7, 9};

struct ListedObject
{
   int objectClass;
   std::wstring name;
};

class AdminFirstSessionTest : public ServerRunTest
{
 protected:
   std::string m_password;

   // Both listeners on ports of the system's choice, read back from the log.
   void SetUp() override
   {
      ServerRunTest::SetUp();
      if (HasFatalFailure())
         return;
      m_password = printedPassword();
      ASSERT_FALSE(m_password.empty()) << m_initOutput;
      m_config = writeConfig("orvaned.conf", m_log, "[RESTAPI]\nPort = 0\n");
      db_handle_t *db = connectDatabase();
      ASSERT_NE(db, nullptr);
      EXPECT_TRUE(DBQuery(db, L"UPDATE config SET var_value='0' WHERE var_name='Client.ListenerPort'"));
      DBDisconnect(db);
   }

   std::string printedPassword() const
   {
      const std::string label = "Password: ";
      size_t start = m_initOutput.find(label);
      if (start == std::string::npos)
         return std::string();
      start += label.size();
      return m_initOutput.substr(start, m_initOutput.find_first_of("\n\033", start) - start);
   }

   // A fresh log for each run, so the ports read are this run's.
   std::unique_ptr<OrvanedProcess> startServer()
   {
      unlink(m_log.c_str());
      auto server = startConsole();
      EXPECT_TRUE(WaitForFileText(m_log, "Orvane Server started")) << server->output();
      return server;
   }

   // The number that ends the log line holding the text.
   uint16_t loggedPort(const std::string &text) const
   {
      std::string line = FindLogLine(log(), text);
      size_t digits = line.find_last_not_of("0123456789");
      return static_cast<uint16_t>(atoi(line.c_str() + digits + 1));
   }

   std::unique_ptr<OVCPTestClient> loginOverClientPort()
   {
      auto client = std::make_unique<OVCPTestClient>();
      EXPECT_TRUE(client->connect(InetAddress::LOOPBACK, loggedPort("Client listener initialized on port ")));
      EXPECT_EQ(client->startEncryption(), RCC_SUCCESS);
      OVCPMessage msg(CMD_LOGIN, 0);
      msg.setField(VID_LOGIN_NAME, L"admin");
      msg.setFieldFromUtf8String(VID_PASSWORD, m_password.c_str());
      msg.setField(VID_AUTH_TYPE, AUTH_PASSWORD);
      std::unique_ptr<OVCPMessage> reply = client->request(&msg);
      EXPECT_NE(reply, nullptr);
      EXPECT_EQ((reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY, static_cast<uint32_t>(RCC_SUCCESS));
      return client;
   }

   // The status of a web API request with curl, its body in *body.
   int webRequest(const std::string &arguments, const std::string &path, std::string *body) const
   {
      std::string bodyFile = m_folder.path("web-reply"), statusFile = m_folder.path("web-status");
      std::string command = "curl -s -m 30 -o " + bodyFile + " -w '%{http_code}' " + arguments + " 'http://127.0.0.1:" +
                            std::to_string(loggedPort("Web API initialized on ")) + path + "' > " + statusFile;
      EXPECT_EQ(system(command.c_str()), 0) << command;
      *body = ReadFile(bodyFile);
      return atoi(ReadFile(statusFile).c_str());
   }

   // The token of admin's web login.
   std::string loginOverWebApi() const
   {
      std::string escaped;
      for (char c : m_password)
         escaped += ((c == '"') || (c == '\\')) ? std::string("\\") + c : std::string(1, c);
      std::string request = m_folder.writeFile("web-login", "{\"username\":\"admin\",\"password\":\"" + escaped + "\"}");
      std::string body;
      EXPECT_EQ(webRequest("-H 'Content-Type: application/json' --data-binary @" + request, "/v1/login", &body), 201) << body;
      const std::string key = "\"token\": \"";
      size_t start = body.find(key);
      if (start == std::string::npos)
         return std::string();
      start += key.size();
      return body.substr(start, body.find('"', start) - start);
   }

   // Every object admin may read, by id.
   static std::map<uint32_t, ListedObject> listObjects(OVCPTestClient &client)
   {
      std::map<uint32_t, ListedObject> objects;
      OVCPMessage msg(CMD_GET_OBJECTS, client.newRequestId());
      msg.setField(VID_SYNC_NODE_COMPONENTS, static_cast<uint16_t>(0));
      msg.setField(VID_TIMESTAMP, static_cast<int64_t>(0));
      EXPECT_TRUE(client.send(msg));
      std::unique_ptr<OVCPMessage> reply = client.waitForReply(msg.getId());
      EXPECT_NE(reply, nullptr);
      EXPECT_EQ((reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY, static_cast<uint32_t>(RCC_SUCCESS));
      for (std::unique_ptr<OVCPMessage> next = client.waitForReply(msg.getId());; next = client.waitForReply(msg.getId()))
      {
         if ((next == nullptr) || (next->getCode() == CMD_OBJECT_LIST_END))
         {
            EXPECT_NE(next, nullptr) << "the list ends with its end marker";
            return objects;
         }
         wchar_t name[256] = L"";
         next->getFieldAsString(VID_OBJECT_NAME, name, 256);
         objects[next->getFieldAsUInt32(VID_OBJECT_ID)] = {next->getFieldAsInt16(VID_OBJECT_CLASS), name};
      }
   }

   // The new object's id; 0 when it was refused.
   static uint32_t createObject(OVCPTestClient &client, int objectClass, uint32_t parentId, const wchar_t *name,
                                const std::function<void(OVCPMessage &)> &extra = nullptr)
   {
      OVCPMessage msg(CMD_CREATE_OBJECT, 0);
      msg.setField(VID_OBJECT_CLASS, static_cast<uint16_t>(objectClass));
      msg.setField(VID_PARENT_ID, parentId);
      msg.setField(VID_OBJECT_NAME, name);
      if (extra)
         extra(msg);
      std::unique_ptr<OVCPMessage> reply = client.request(&msg);
      EXPECT_NE(reply, nullptr) << objectClass;
      uint32_t rcc = (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY;
      EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_SUCCESS)) << "class " << objectClass;
      return (rcc == RCC_SUCCESS) ? reply->getFieldAsUInt32(VID_OBJECT_ID) : 0;
   }

   // Saves an item of the node with one threshold of the value: the item's
   // id (0 for a new one), 0 when refused; the threshold's id (0 for a new
   // one) in and out.
   static uint32_t saveItem(OVCPTestClient &client, uint32_t nodeId, uint32_t dciId, uint32_t *thresholdId, const wchar_t *value)
   {
      OVCPMessage msg(CMD_MODIFY_NODE_DCI, 0);
      msg.setField(VID_OBJECT_ID, nodeId);
      msg.setField(VID_DCI_ID, dciId);
      msg.setField(VID_DCOBJECT_TYPE, DCO_TYPE_ITEM);
      msg.setField(VID_NAME, L"Server.Uptime");
      msg.setField(VID_NUM_THRESHOLDS, static_cast<uint32_t>(1));
      msg.setField(THRESHOLD_FIELD_BASE, *thresholdId);
      msg.setField(THRESHOLD_FIELD_BASE + THRESHOLD_VALUE_OFFSET, value);
      std::unique_ptr<OVCPMessage> reply = client.request(&msg);
      EXPECT_NE(reply, nullptr);
      if (reply == nullptr)
         return 0;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
      if (reply->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS)
         return 0;
      if (*thresholdId == 0)
         reply->getFieldAsInt32Array(VID_NEW_THRESHOLD_IDS, 1, thresholdId);
      return (dciId != 0) ? dciId : reply->getFieldAsUInt32(VID_DCI_ID);
   }

   // The value of the item's first threshold as the server has it.
   static std::wstring thresholdValueOf(OVCPTestClient &client, uint32_t nodeId, uint32_t dciId)
   {
      OVCPMessage msg(CMD_GET_DC_OBJECT, 0);
      msg.setField(VID_OBJECT_ID, nodeId);
      msg.setField(VID_DCI_ID, dciId);
      std::unique_ptr<OVCPMessage> reply = client.request(&msg);
      if ((reply == nullptr) || (reply->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS) || (reply->getFieldAsUInt32(VID_NUM_THRESHOLDS) != 1))
         return std::wstring();
      wchar_t value[256] = L"";
      reply->getFieldAsString(THRESHOLD_FIELD_BASE + THRESHOLD_VALUE_OFFSET, value, 256);
      return value;
   }

   std::wstring storedThresholdValue(uint32_t thresholdId) const
   {
      db_handle_t *db = connectDatabase();
      if (db == nullptr)
         return std::wstring();
      std::wstring query = L"SELECT fire_value FROM thresholds WHERE threshold_id=" + std::to_wstring(thresholdId);
      db_result_t *result = DBSelect(db, query.c_str());
      std::wstring value = ((result != nullptr) && (DBGetNumRows(result) == 1)) ? DBGetFieldAsString(result, 0, 0).cstr() : L"";
      if (result != nullptr)
         DBFreeResult(result);
      DBDisconnect(db);
      return value;
   }
};

TEST_P(AdminFirstSessionTest, AdminWorksWithTheRootsAndFindsTheWorkAfterARestart)
{
   auto server = startServer();
   std::string token = loginOverWebApi();
   EXPECT_FALSE(token.empty());
   std::string body;
   EXPECT_EQ(webRequest("-X POST -H 'Authorization: Bearer " + token + "'", "/v1/logout", &body), 204) << body;

   std::unique_ptr<OVCPTestClient> client = loginOverClientPort();
   std::map<uint32_t, ListedObject> listed = listObjects(*client);
   for (uint32_t root : BUILT_IN_ROOTS)
      EXPECT_EQ(listed.count(root), 1u) << "root " << root;

   uint32_t container = createObject(*client, OBJECT_CONTAINER, 2, L"first container");
   uint32_t node = createObject(*client, OBJECT_NODE, container, L"first node",
                                [](OVCPMessage &m)
                                {
                                   m.setField(VID_IP_ADDRESS, InetAddress::parse(L"192.0.2.10"));
                                   m.setField(VID_CREATION_FLAGS, NEW_NODE_WITHOUT_POLLS);
                                });
   uint32_t map = createObject(*client, OBJECT_NETWORKMAP, 6, L"first map",
                               [](OVCPMessage &m) { m.setField(VID_MAP_TYPE, static_cast<uint16_t>(0)); });
   ASSERT_NE(node, 0u);
   uint32_t thresholdId = 0;
   uint32_t dciId = saveItem(*client, node, 0, &thresholdId, L"90");
   ASSERT_NE(dciId, 0u);
   ASSERT_NE(thresholdId, 0u);
   EXPECT_EQ(saveItem(*client, node, dciId, &thresholdId, L"75"), dciId);
   client.reset();
   server->sendLine("down");
   ASSERT_EQ(server->waitForExit(), 0) << server->output();
   EXPECT_EQ(storedThresholdValue(thresholdId), L"75");

   server = startServer();
   EXPECT_FALSE(loginOverWebApi().empty());
   client = loginOverClientPort();
   listed = listObjects(*client);
   const std::map<uint32_t, ListedObject> made = {
       {container, {OBJECT_CONTAINER, L"first container"}}, {node, {OBJECT_NODE, L"first node"}}, {map, {OBJECT_NETWORKMAP, L"first map"}}};
   for (const auto &[id, object] : made)
   {
      ASSERT_EQ(listed.count(id), 1u) << Narrow(object.name.c_str());
      EXPECT_EQ(listed[id].objectClass, object.objectClass);
      EXPECT_EQ(listed[id].name, object.name);
   }
   EXPECT_EQ(thresholdValueOf(*client, node, dciId), L"75");
   client.reset();
   server->sendLine("down");
   EXPECT_EQ(server->waitForExit(), 0) << server->output();
}

// Whatever a route's handler makes of the request, a path the module did
// not register would be 404.
TEST_P(AdminFirstSessionTest, TheWebApiModuleNamedInTheConfigurationServesItsRoutes)
{
   m_config = writeConfig("orvaned.conf", m_log, "Module = restapi\n[RESTAPI]\nPort = 0\n");
   auto server = startServer();
   EXPECT_TRUE(WaitForFileText(m_log, "Server module RESTAPI loaded successfully")) << log();
   const std::string authorization = "-H 'Authorization: Bearer " + loginOverWebApi() + "'";
   std::string body;
   EXPECT_EQ(webRequest(authorization, "/v1/server-info", &body), 200);
   EXPECT_NE(body.find("\"version\": \"" ORVANE_VERSION_STRING_A "\""), std::string::npos) << body;
   EXPECT_EQ(webRequest("", "/v1/tcp-proxy/x", &body), 426);
   EXPECT_NE(body.find("\"WebSocket connection required\""), std::string::npos) << body;
   int objects = webRequest(authorization, "/v1/objects", &body);
   EXPECT_TRUE((objects >= 200) && (objects != 404) && (objects != 405)) << objects << " " << body;
   EXPECT_EQ(webRequest(authorization, "/v1/no-such-route", &body), 404);
   server->sendLine("down");
   EXPECT_EQ(server->waitForExit(), 0) << server->output();
}

INSTANTIATE_TEST_SUITE_P(Engines, AdminFirstSessionTest, testing::ValuesIn(BackendsUnderTest(false)), BackendName);
} // namespace
