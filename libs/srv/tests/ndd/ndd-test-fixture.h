// What the generic driver tests share: a device context over one transport
// (or none), a node, and the same tables read with net-snmp's snmpwalk for
// comparison.
#pragma once

#include <ovsrv-snmp-device-context.h>

#include <ovsrvndd.h>
#include <snmp-peer.h>
#include <test-object.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

// Rows of one column as snmpwalk shows them: index suffix (dotted, without
// the column) -> value text, quotes removed.
inline std::map<std::string, std::string> Snmpwalk(const std::string &column, const char *options = "")
{
   std::string command = "snmpwalk -v2c -c public -On -Oq -Oe -Ot " + std::string(options) +
                         " 127.0.0.1:" + std::to_string(SnmpPeer::get().agentPort()) + " " + column;
   std::map<std::string, std::string> rows;
   FILE *output = popen(command.c_str(), "r");
   if (output == nullptr)
      return rows;
   char line[4096];
   std::string prefix = "." + column + ".";
   while (fgets(line, sizeof(line), output) != nullptr)
   {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
         text.pop_back();
      if (text.compare(0, prefix.size(), prefix) != 0)
         continue;
      size_t space = text.find(' ');
      std::string value = (space != std::string::npos) ? text.substr(space + 1) : std::string();
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
         value = value.substr(1, value.size() - 2);
      while (!value.empty() && value.back() == ' ')
         value.pop_back();
      rows[text.substr(prefix.size(), space - prefix.size())] = value;
   }
   pclose(output);
   return rows;
}

inline std::string Narrow(const wchar_t *text)
{
   std::string s;
   for (const wchar_t *p = text; *p != 0; p++)
      s += static_cast<char>(*p);
   return s;
}

// "address/prefix length" of every address of the interface.
inline std::set<std::string> AddressesOf(const InterfaceInfo &iface)
{
   std::set<std::string> texts;
   for (int i = 0; i < iface.ipAddrList.size(); i++)
      texts.insert(Narrow(iface.ipAddrList.get(i).toString().cstr()) + "/" + std::to_string(iface.ipAddrList.get(i).getMaskBits()));
   return texts;
}

class GenericDriverTest : public testing::Test
{
 protected:
   NetworkDeviceDriver driver;
   std::shared_ptr<TestObject> node = TestObject::create(42);
   std::unique_ptr<SNMP_UDPTransport> transport;
   std::unique_ptr<SnmpDeviceContext> context;

   void SetUp() override
   {
      REQUIRE_SNMP_PEER();
      transport = SnmpPeer::get().community(SNMP_VERSION_2C);
      context = std::make_unique<SnmpDeviceContext>(transport.get());
   }
};
