// The test devices: the pymodbus device that scripts/modbus-test-server.sh
// started for the run (port from its env file, named by
// ORVANE_TEST_MODBUS_ENV; its data is listed in modbus-test-server.py), and
// a scripted device for answers a real device cannot be made to give.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ModbusPeer
{
   uint16_t m_port = 0;

   ModbusPeer()
   {
      const char *file = getenv("ORVANE_TEST_MODBUS_ENV");
      std::ifstream in((file != nullptr) ? file : "");
      std::string line;
      const std::string key = "ORVANE_TEST_MODBUS_PORT=";
      while (std::getline(in, line))
         if (line.compare(0, key.size(), key) == 0)
            m_port = static_cast<uint16_t>(std::stoi(line.substr(key.size())));
   }

 public:
   static const ModbusPeer &get()
   {
      static ModbusPeer peer;
      return peer;
   }
   bool ready() const { return m_port != 0; }
   uint16_t port() const { return m_port; }

   // A loopback port that was free a moment ago: connections to it are refused.
   static uint16_t refusingPort()
   {
      int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(addr);
      bind(s, reinterpret_cast<sockaddr *>(&addr), length);
      getsockname(s, reinterpret_cast<sockaddr *>(&addr), &length);
      close(s);
      return ntohs(addr.sin_port);
   }

   // Units of the device: the full one, one that answers device
   // identification on the basic level only, and one that never answers.
   static const int UNIT = 1;
   static const int UNIT_BASIC_IDENTIFICATION = 2;
   static const int UNIT_SILENT = 9;
};

// Fails (not skips) a test when the device did not start: it is part of the test run.
#define REQUIRE_MODBUS_PEER()                                                                                                              \
   ASSERT_TRUE(ModbusPeer::get().ready())                                                                                                  \
       << "no Modbus test device: ORVANE_TEST_MODBUS_ENV does not name the env file of scripts/modbus-test-server.sh"

// A Modbus TCP device on 127.0.0.1 whose answers a test writes: for each
// request PDU the handler gives the response PDU (empty: no answer). It
// serves one connection at a time and keeps every request PDU it got.
class ScriptedModbusDevice
{
 public:
   typedef std::function<std::vector<uint8_t>(const std::vector<uint8_t> &request)> Handler;
   // Changes a whole response frame, MBAP header included, just before it is sent.
   typedef std::function<void(std::vector<uint8_t> &frame)> FrameEdit;

   explicit ScriptedModbusDevice(Handler handler, FrameEdit edit = nullptr) : m_handler(std::move(handler)), m_edit(std::move(edit))
   {
      m_listener = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(addr);
      if (bind(m_listener, reinterpret_cast<sockaddr *>(&addr), length) != 0 || listen(m_listener, 4) != 0 ||
          getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
         ADD_FAILURE() << "scripted Modbus device cannot listen";
      m_port = ntohs(addr.sin_port);
      m_thread = std::thread([this] { serve(); });
   }

   ~ScriptedModbusDevice()
   {
      m_stopping = true;
      shutdown(m_listener, SHUT_RDWR);
      {
         std::lock_guard<std::mutex> lock(m_lock);
         if (m_client >= 0)
            shutdown(m_client, SHUT_RDWR);
      }
      m_thread.join();
      close(m_listener);
   }

   uint16_t port() const { return m_port; }

   std::vector<std::vector<uint8_t>> requests()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_requests;
   }

 private:
   Handler m_handler;
   FrameEdit m_edit;
   int m_listener = -1;
   int m_client = -1;
   uint16_t m_port = 0;
   std::atomic<bool> m_stopping{ false };
   std::mutex m_lock;
   std::vector<std::vector<uint8_t>> m_requests;
   std::thread m_thread;

   static bool readAll(int s, uint8_t *buffer, size_t size)
   {
      while (size > 0)
      {
         ssize_t n = recv(s, buffer, size, 0);
         if (n <= 0)
            return false;
         buffer += n;
         size -= static_cast<size_t>(n);
      }
      return true;
   }

   void serve()
   {
      while (!m_stopping)
      {
         int client = accept(m_listener, nullptr, nullptr);
         if (client < 0)
            return;
         {
            std::lock_guard<std::mutex> lock(m_lock);
            m_client = client;
         }
         answer(client);
         {
            std::lock_guard<std::mutex> lock(m_lock);
            m_client = -1;
         }
         close(client);
      }
   }

   // MBAP header: transaction id, protocol id, length (unit id + PDU), unit id.
   void answer(int client)
   {
      uint8_t header[7];
      while (readAll(client, header, sizeof(header)))
      {
         size_t pduLength = static_cast<size_t>((header[4] << 8) | header[5]) - 1;
         std::vector<uint8_t> request(pduLength);
         if (!readAll(client, request.data(), pduLength))
            return;
         {
            std::lock_guard<std::mutex> lock(m_lock);
            m_requests.push_back(request);
         }
         std::vector<uint8_t> response = m_handler(request);
         if (response.empty())
            continue;
         std::vector<uint8_t> frame = { header[0], header[1], 0, 0, static_cast<uint8_t>((response.size() + 1) >> 8),
                                        static_cast<uint8_t>(response.size() + 1), header[6] };
         frame.insert(frame.end(), response.begin(), response.end());
         if (m_edit)
            m_edit(frame);
         send(client, frame.data(), frame.size(), MSG_NOSIGNAL);
      }
   }
};
