// The built otlp.ovm as the server loads it, beside the web API module: its
// descriptor and metadata, its routes serving a JSON push, and command 530
// reaching its handler through the core's module dispatch. Its own process:
// the module brings the message definitions the other tests link.
#include "restapi-server-fixture.h"

#include <core-db-environment.h>
#include <lookup-tree.h>

#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services-origins.h>
#include <ovcore-kernel-module-registry.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-sessions.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvflags.h>

#include <dlfcn.h>

namespace
{
// Stands in for a client connection: the command handler asks it for the user id and sends its
// reply to it, and the reply's result code and element count are kept for the test to read.
class CapturingSession : public ClientSession
{
 public:
   explicit CapturingSession(uint32_t userId) : m_userId(userId) {}
   uint32_t getUserId() const override { return m_userId; }
   bool sendMessage(const OVCPMessage &message) override
   {
      m_count = ReadListCount(message, VID_NUM_ELEMENTS);
      m_rcc = message.getFieldAsUInt32(VID_RCC);
      return true;
   }
   // Both results start at 999, so a command that never answers cannot pass for the expected code
   // 0 and count 1.
   int m_count = 999;
   uint32_t m_rcc = 999;

 private:
   uint32_t m_userId;
};

class OtlpModuleTest : public RestApiServerTest
{
 protected:
   // The base suite comes first because it provides the database. The rule is in its table before
   // the module loads, since nothing later in this test asks for a reload. The load list is
   // emptied so that it names only this module.
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      ExecuteSQL(L"DELETE FROM otlp_matching_rules");
      ExecuteSQL(L"INSERT INTO otlp_matching_rules (id,sequence_number,otel_attribute,regex_transform,node_property,custom_attr_name) "
                 L"VALUES (1,10,'service.name','^(.*)-svc$',0,'')");
      g_moduleLoadList.clear();
      // The empty wide literal in front turns the narrow path macro into a wide string when the
      // two are joined.
      g_moduleLoadList.add(L"" OTLP_MODULE);
      ASSERT_TRUE(LoadServerModules());
   }
};
} // namespace

TEST_F(OtlpModuleTest, TheLoadedModuleServesItsRoutesAndCommand)
{
   // RTLD_NOLOAD gives a handle only if the library is already in the process, so a null here
   // means the server did not load it.
   void *library = dlopen(OTLP_MODULE, RTLD_NOW | RTLD_NOLOAD);
   ASSERT_NE(library, nullptr) << "loaded by the server";
   auto metadata = static_cast<const OVM_METADATA *>(dlsym(library, "OVM_metadata"));
   ASSERT_NE(metadata, nullptr);
   EXPECT_STREQ(metadata->name, "OTLP");
   EXPECT_EQ(metadata->unicode, 1u);
   // This gives back only the reference taken by dlopen above. The metadata points into the
   // library, so it is read before.
   dlclose(library);

   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   // The rule's pattern takes what precedes -svc, so the service name shop-svc in the body below
   // leads to this node, shop.
   auto node = Insert(std::make_shared<Node>(L"shop", Address(L"10.64.0.1"), 0));
   ApiUser pusher = NewUser();
   node->setUserAccess(pusher.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_PUSH_DATA);
   auto item = new DCItem(CreateUniqueId(IDG_ITEM), L"orders", DCI_ORIGIN_OTLP, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                          DCI_RETENTION_DEFAULT, nullptr, node, L"orders");
   ASSERT_TRUE(node->addDCObject(item, false, false));

   // In the JSON form of protobuf 64-bit integers are strings, which is why the time and asInt are
   // quoted.
   std::string body = "{\"resourceMetrics\":[{\"resource\":{\"attributes\":[{\"key\":\"service.name\",\"value\":{\"stringValue\":\"shop-svc\"}}]},"
                      "\"scopeMetrics\":[{\"metrics\":[{\"name\":\"orders\",\"gauge\":{\"dataPoints\":[{\"timeUnixNano\":\"1767225600000000000\","
                      "\"asInt\":\"12\"}]}}]}]}]}";
   ApiReply reply = Request(pusher, "POST", "/otlp-backend/v1/metrics", body, "application/json");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_STREQ(static_cast<DCItem *>(item)->getLastValue().cstr(), L"12");

   // The push above put one metric name into the node's catalog, so the command must report one
   // element. The session has the pusher's id, whose rights on the node include reading.
   OVCPMessage request(CMD_GET_OTLP_METRICS, 5);
   request.setField(VID_OBJECT_ID, node->getId());
   CapturingSession session(pusher.id);
   CallModulesClientCommand(CMD_GET_OTLP_METRICS, &request, &session);
   EXPECT_EQ(session.m_rcc, 0u);
   EXPECT_EQ(session.m_count, 1);
   ResetObjectStore();
}
