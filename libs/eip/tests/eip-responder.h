// An EtherNet/IP device of the tests' own on 127.0.0.1 (or another local
// address): it answers List Identity with its identity, registers and
// unregisters sessions, and answers Get_Attribute_Single from canned
// values or canned general statuses (any other path: 0x16, object does not
// exist). Every other command is refused with encapsulation status 0x0001.
//
// A tamper function per command rewrites the whole reply frame before it
// is sent, and the connection is closed after it: short, overlong and
// malformed replies for the client's error paths. A silent responder
// reads requests and answers none, keeping the connection open.
//
// Thread-safety: all methods may be called from any thread; each
// connection is served by a thread of its own, joined by stop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

struct EipResponderIdentity
{
   uint16_t vendor = 1;
   uint16_t deviceType = 14;
   uint16_t productCode = 0x0065;
   uint8_t revisionMajor = 20;
   uint8_t revisionMinor = 11;
   uint16_t status = 0x0030;
   uint32_t serialNumber = 0xC0FFEE42;
   std::string productName = "1756-L61/B LOGIX5561";
   uint8_t state = 3;
   uint32_t address = 0x7F000001; // host order
   uint16_t port = 44818;
};

typedef std::function<void(std::vector<uint8_t> &frame)> EipReplyTamper;

class EipResponder
{
   typedef std::tuple<uint32_t, uint32_t, uint32_t> Path;

   int m_listener = -1;
   uint16_t m_port = 0;
   std::thread m_acceptor;
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::vector<std::thread> m_workers;
   std::vector<int> m_connections;
   EipResponderIdentity m_identity;
   std::map<Path, std::vector<uint8_t>> m_values;
   std::map<Path, uint8_t> m_statuses;
   std::map<uint16_t, EipReplyTamper> m_tampers;
   uint32_t m_nextSession = 0x2A000001;
   int m_registered = 0;
   int m_unregistered = 0;
   int m_accepted = 0;
   bool m_silent = false;

   void acceptConnections();
   void serve(int s);
   // The reply frame, empty for none.
   std::vector<uint8_t> answer(uint16_t command, uint32_t session, const uint8_t *header, const std::vector<uint8_t> &data,
                               uint32_t *sessionOfConnection);
   std::vector<uint8_t> identityItem();
   std::vector<uint8_t> attributeReply(const std::vector<uint8_t> &data);
   void dropConnection(int s);

 public:
   EipResponder() = default;
   ~EipResponder();
   EipResponder(const EipResponder &) = delete;
   EipResponder &operator=(const EipResponder &) = delete;

   // Listens on 127.0.0.1 (or, IPv4 in host order, another local
   // interface's address) at a free port; false when it cannot.
   bool start(uint32_t address = 0x7F000001);
   void stop();
   uint16_t port() const { return m_port; }

   void setIdentity(const EipResponderIdentity &identity);
   void setAttribute(uint32_t classId, uint32_t instance, uint32_t attribute, std::vector<uint8_t> value);
   void setAttributeStatus(uint32_t classId, uint32_t instance, uint32_t attribute, uint8_t generalStatus);
   void setTamper(uint16_t command, EipReplyTamper tamper);
   void clearTampers();
   void setSilent(bool silent);

   // Connections accepted since start.
   int connectionCount();
   int registeredSessions();
   int unregisteredSessions();
   // Waits until no connection is open; false when one still is.
   bool waitUntilNoConnections(uint32_t timeoutMs);
};
