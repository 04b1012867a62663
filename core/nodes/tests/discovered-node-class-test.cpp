// The discovery filter's script classes: what a script reads of a
// discovered device and its interfaces, the one-time host-name lookup, and
// the agent queries of a device without agent.
#include <gtest/gtest.h>
#include <ovcore-nodes-discovered-node-class.h>
#include <ovsl-compiler.h>
#include <ovsl-vm.h>

#include <cwchar>
#include <memory>
#include <string>

namespace
{
// The script's result as text, or "error <code>"; $node is the device.
std::wstring RunFilter(DiscoveryFilterData *data, const wchar_t *source)
{
   OVSL_CompilationDiagnostic diagnostic;
   std::unique_ptr<OVSL_Program> program(OVSLCompile(source, nullptr, &diagnostic));
   EXPECT_NE(program, nullptr) << diagnostic.errorText.cstr();
   if (program == nullptr)
      return L"";
   OVSL_VM vm;
   EXPECT_TRUE(vm.load(program.get()));
   vm.setGlobalVariable(OVSL_Identifier("$node"), g_ovslDiscoveredNodeClass.createObject(&vm, data));
   if (!vm.run())
      return L"error " + std::to_wstring(vm.getErrorCode());
   return vm.getResult()->isNull() ? L"null" : vm.getResult()->getValueAsCString();
}

class DiscoveredNodeClassTest : public testing::Test
{
 protected:
   DiscoveredNodeClassTest() : data(InetAddress::parse(L"10.1.2.3"), 0) {}
   void SetUp() override
   {
      InetAddress address = InetAddress::parse(L"10.1.2.3");
      address.setMaskBits(24);
      data.ipAddr = address;
   }
   DiscoveryFilterData data;
};

TEST_F(DiscoveredNodeClassTest, AttributesShowWhatStageOneLearned)
{
   data.flags = DNF_AGENT | DNF_ROUTER | DNF_LLDP;
   data.snmpObjectId = SNMP_ObjectId({1, 3, 6, 1, 4, 1, 99});
   wcscpy(data.agentVersion, L"5.1");
   wcscpy(data.platformName, L"linux-x64");
   const struct
   {
      const wchar_t *expression;
      const wchar_t *value;
   } cases[] = {
      {L"$node.ipAddr", L"10.1.2.3"},
      {L"$node.netMask", L"24"},
      {L"$node.subnet", L"10.1.2.0"},
      {L"$node.isAgent", L"1"},
      {L"$node.isRouter", L"1"},
      {L"$node.isLLDP", L"1"},
      {L"$node.isSNMP", L"0"},
      {L"$node.isSSH", L"0"},
      {L"$node.agentVersion", L"5.1"},
      {L"$node.platformName", L"linux-x64"},
      {L"$node.snmpOID", L".1.3.6.1.4.1.99"},
      {L"$node.zoneUIN", L"0"},
      {L"$node.interfaces.size", L"0"},
      {L"$node.ipAddress.address", L"10.1.2.3"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(c.value, RunFilter(&data, (std::wstring(L"return ") + c.expression + L";").c_str())) << c.expression;
}

TEST_F(DiscoveredNodeClassTest, InterfacesAreReadInListOrder)
{
   data.ifList = std::make_unique<InterfaceList>();
   for (uint32_t index : {7u, 9u})
   {
      auto iface = new InterfaceInfo(index);
      swprintf(iface->name, 256, L"eth%u", index);
      iface->macAddr[5] = static_cast<uint8_t>(index);
      iface->ipAddrList.add(InetAddress::parse(L"10.1.2.3"));
      iface->speed = UINT64_C(10000000000);
      data.ifList->add(iface);
   }
   EXPECT_EQ(L"eth7:7:9", RunFilter(&data, L"i = $node.interfaces; return i[0].name .. ':' .. i[0].index .. ':' .. i[1].index;"));
   EXPECT_EQ(L"00:00:00:00:00:09", RunFilter(&data, L"return $node.interfaces[1].macAddr;"));
   EXPECT_EQ(L"10000000000", RunFilter(&data, L"return $node.interfaces[0].speed;"));
   EXPECT_EQ(L"10.1.2.3", RunFilter(&data, L"return $node.interfaces[0].ipAddressList[0].address;"));
}

TEST_F(DiscoveredNodeClassTest, HostNameIsLookedUpOnceEvenWhenItFailed)
{
   data.dnsNameResolved = true; // as after a lookup that found nothing
   EXPECT_EQ(L"null", RunFilter(&data, L"return $node.dnsName;"));

   data.ipAddr = InetAddress::LOOPBACK;
   data.dnsNameResolved = false;
   std::wstring first = RunFilter(&data, L"return $node.dnsName;");
   EXPECT_TRUE(data.dnsNameResolved);
   wcscpy(data.dnsName, L"kept");
   EXPECT_EQ(L"kept", RunFilter(&data, L"return $node.dnsName;")) << "no second lookup after " << first;
}

TEST_F(DiscoveredNodeClassTest, AgentQueriesWithoutAgentAreNullAndNeedATextArgument)
{
   for (const wchar_t *method : {L"readAgentParameter", L"readAgentList", L"readAgentTable"})
   {
      std::wstring call = std::wstring(L"return $node.") + method;
      EXPECT_EQ(L"null", RunFilter(&data, (call + L"(\"Agent.Version\");").c_str())) << method;
      EXPECT_EQ(L"null", RunFilter(&data, (call + L"(42);").c_str())) << method << ": a number converts to text";
      EXPECT_EQ(L"error 17", RunFilter(&data, (call + L"([1, 2]);").c_str())) << method;
      EXPECT_EQ(L"error 17", RunFilter(&data, (call + L"(null);").c_str())) << method;
   }
}
} // namespace
