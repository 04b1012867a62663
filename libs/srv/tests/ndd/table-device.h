// A device made of a table of objects, answering GET and GETNEXT in memory:
// for index shapes, counts and table sizes that the test snmpd cannot be
// made to show. Rows are given as "<OID> <type> <value>" like the snmpd
// fixture tables: i (INTEGER), u (Gauge32), s (text), x (hex bytes),
// o (OID), a (IpAddress). As an SNMPv1 agent it answers a GET of an object
// it lacks with noSuchName for the whole request. It can be told to answer
// only the first variables of a request, or to fail every send.
#pragma once

#include <ovsnmp-request.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

class TableDevice : public SNMP_Transport
{
   std::map<SNMP_ObjectId, SNMP_Variable> m_rows;
   SNMP_PDU *m_answer = nullptr;
   int m_requests = 0;
   size_t m_answerLimit = SIZE_MAX;
   bool m_failSending = false;

   static SNMP_Variable Parse(const std::string &line)
   {
      std::istringstream in(line);
      std::string oid, type, value;
      in >> oid >> type;
      std::getline(in >> std::ws, value);
      SNMP_Variable v(SNMP_ObjectId::parseA(oid.c_str()));
      std::wstring wide(value.begin(), value.end());
      if (type == "i")
         v.setValueFromInt32(ASN_INTEGER, std::stoi(value));
      else if (type == "u")
         v.setValueFromUInt32(ASN_GAUGE32, static_cast<uint32_t>(std::stoul(value)));
      else if (type == "s")
         v.setValueFromString(ASN_OCTET_STRING, wide.c_str());
      else if (type == "o")
         v.setValueFromObjectId(ASN_OBJECT_ID, SNMP_ObjectId::parseA(value.c_str()));
      else if (type == "a")
         v.setValueFromString(ASN_IP_ADDR, wide.c_str());
      else
      {
         BYTE bytes[64];
         size_t count = 0;
         std::istringstream hex(value);
         unsigned int b;
         while (count < sizeof(bytes) && (hex >> std::hex >> b))
            bytes[count++] = static_cast<BYTE>(b);
         v.setValueFromByteArray(ASN_OCTET_STRING, bytes, count);
      }
      return v;
   }

   // The request's variables back, with the error on the first one missing.
   void refuseAsVersion1(const SNMP_PDU &request, size_t missing)
   {
      delete m_answer;
      m_answer = new SNMP_PDU(SNMP_RESPONSE, request.getRequestId(), request.getVersion());
      m_answer->setErrorCode(SNMP_PDU_ERR_NO_SUCH_NAME);
      m_answer->setErrorIndex(static_cast<uint32_t>(missing + 1));
      for (size_t i = 0; i < request.getNumVariables(); i++)
         m_answer->bindVariable(new SNMP_Variable(request.getVariable(i)->getName()));
   }

   SNMP_Variable *answer(const SNMP_ObjectId &name, SNMP_Command command) const
   {
      auto it = (command == SNMP_GET_NEXT_REQUEST) ? m_rows.upper_bound(name) : m_rows.find(name);
      if (it != m_rows.end())
         return new SNMP_Variable(it->second);
      return new SNMP_Variable(name, (command == SNMP_GET_NEXT_REQUEST) ? ASN_END_OF_MIBVIEW : ASN_NO_SUCH_INSTANCE);
   }

 public:
   TableDevice() { m_snmpVersion = SNMP_VERSION_2C; }
   ~TableDevice() override { delete m_answer; }

   void add(const std::string &line)
   {
      SNMP_Variable v = Parse(line);
      m_rows[v.getName()] = v;
   }
   void add(std::initializer_list<const char *> lines)
   {
      for (const char *line : lines)
         add(line);
   }

   void answerAsVersion1() { m_snmpVersion = SNMP_VERSION_1; }
   void answerAtMost(size_t variables) { m_answerLimit = variables; }
   void failRequests() { m_failSending = true; }
   int requests() const { return m_requests; }

   int sendMessage(SNMP_PDU *request, uint32_t) override
   {
      m_requests++;
      if (m_failSending)
         return -1;
      delete m_answer;
      m_answer = new SNMP_PDU(SNMP_RESPONSE, request->getRequestId(), request->getVersion());
      for (size_t i = 0; i < request->getNumVariables() && i < m_answerLimit; i++)
      {
         const SNMP_ObjectId &name = request->getVariable(i)->getName();
         if (m_snmpVersion == SNMP_VERSION_1 && request->getCommand() == SNMP_GET_REQUEST && m_rows.count(name) == 0)
         {
            refuseAsVersion1(*request, i);
            break;
         }
         m_answer->bindVariable(answer(name, request->getCommand()));
      }
      return 1;
   }
   int readMessage(SNMP_PDU **pdu, uint32_t, struct sockaddr *, socklen_t *, SNMP_ContextFinder) override
   {
      *pdu = m_answer;
      m_answer = nullptr;
      return (*pdu != nullptr) ? 1 : 0;
   }
   InetAddress getPeerIpAddress() override { return InetAddress::LOOPBACK; }
   uint16_t getPort() override { return 161; }
   bool isProxyTransport() override { return false; }
};
