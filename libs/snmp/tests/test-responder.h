// A scripted SNMP agent on 127.0.0.1 for what a real agent will not do on
// demand (answer with names that go backwards, change its engine ID). It
// reads requests with the library's own transport on a socket of its own,
// hands each to the script and sends back what the script answers: v1/v2c
// in the community "public", v3 for the requesting user without
// authentication, from the engine the answer names as its context engine.
#pragma once
#include <gtest/gtest.h>
#include <ovsnmp-request.h>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TestResponder
{
 public:
   // The answer to a request, or null for none.
   typedef std::function<SNMP_PDU *(const SNMP_PDU &request)> Script;

   explicit TestResponder(Script script) : m_script(std::move(script))
   {
      m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      SockAddrBuffer sa;
      socklen_t length = sizeof(sa.sa4);
      InetAddress::LOOPBACK.fillSockAddr(&sa, 0);
      EXPECT_EQ(0, bind(m_socket, &sa.sa, length));
      getsockname(m_socket, &sa.sa, &length);
      m_port = ntohs(sa.sa4.sin_port);
      m_transport = std::make_unique<SNMP_UDPTransport>(m_socket);
      m_thread = std::thread([this] { serve(); });
   }
   ~TestResponder()
   {
      m_stop = true;
      m_thread.join();
      m_transport.reset();
      closesocket(m_socket);
   }
   TestResponder(const TestResponder &) = delete;
   TestResponder &operator=(const TestResponder &) = delete;

   uint16_t port() const { return m_port; }

   // A v3 answer (RESPONSE or REPORT) to the request from the engine.
   static SNMP_PDU *v3Answer(const SNMP_PDU &request, SNMP_Command command, const SNMP_Engine &engine)
   {
      auto *answer = new SNMP_PDU(command, request.getRequestId(), SNMP_VERSION_3);
      answer->setMessageId(request.getMessageId());
      answer->setReportable(false);
      answer->setContextEngineId(engine.getId(), engine.getIdLength());
      return answer;
   }

 private:
   void serve()
   {
      while (!m_stop)
      {
         SNMP_PDU *request = nullptr;
         if (m_transport->readMessage(&request, 50) <= 0 || request == nullptr)
            continue;
         std::unique_ptr<SNMP_PDU> owned(request);
         std::unique_ptr<SNMP_PDU> answer(m_script(*request));
         if (answer == nullptr)
            continue;
         auto *context = new SNMP_SecurityContext((request->getVersion() == SNMP_VERSION_3) ? request->getUserName() : "public");
         if (request->getVersion() == SNMP_VERSION_3)
         {
            context->setSecurityModel(SNMP_SECURITY_MODEL_USM);
            context->setAuthoritativeEngine(SNMP_Engine(answer->getContextEngineId(), answer->getContextEngineIdLength(), 1, 100));
         }
         m_transport->setSecurityContext(context);
         m_transport->sendMessage(answer.get(), 1000);
      }
   }

   Script m_script;
   SOCKET m_socket;
   uint16_t m_port = 0;
   std::unique_ptr<SNMP_UDPTransport> m_transport;
   std::atomic<bool> m_stop{false};
   std::thread m_thread;
};
