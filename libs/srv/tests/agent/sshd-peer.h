// The sshd that scripts/sshd-test-server.sh started for the test run: port,
// user and client key, from its env file (named by ORVANE_TEST_SSH_ENV),
// whose "NAME=value" lines read as an INI file's default section.
#pragma once

#include <ovconfig.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

class SshdPeer
{
   Config m_env;

   SshdPeer()
   {
      const char *file = getenv("ORVANE_TEST_SSH_ENV");
      if (file != nullptr)
         m_env.loadIniConfig(String(file).cstr(), L"env");
   }

   std::string value(const wchar_t *name) const
   {
      const wchar_t *text = m_env.getValue((std::wstring(L"/env/") + name).c_str(), L"");
      return std::string(text, text + wcslen(text)); // ASCII: numbers, a login name and a path under /tmp
   }

 public:
   static const SshdPeer &get()
   {
      static SshdPeer peer;
      return peer;
   }

   bool ready() const { return port() != 0; }
   uint16_t port() const { return static_cast<uint16_t>(m_env.getValueAsUInt(L"/env/ORVANE_TEST_SSH_PORT", 0)); }
   // The port whose logins get the device console (device-console.sh) instead of a shell.
   uint16_t consolePort() const { return static_cast<uint16_t>(m_env.getValueAsUInt(L"/env/ORVANE_TEST_SSH_CONSOLE_PORT", 0)); }
   // The console port of one dialect ("cisco", ...); 0 when the peer has none.
   uint16_t consolePort(const char *dialect) const
   {
      std::wstring key = L"/env/ORVANE_TEST_SSH_CONSOLE_PORT_";
      for (const char *p = dialect; *p != 0; p++)
         key += static_cast<wchar_t>(toupper(static_cast<unsigned char>(*p)));
      return static_cast<uint16_t>(m_env.getValueAsUInt(key.c_str(), 0));
   }
   std::wstring user() const { return m_env.getValue(L"/env/ORVANE_TEST_SSH_USER", L""); }
   std::string keyFile() const { return value(L"ORVANE_TEST_SSH_KEY"); }
};

// Fails (not skips) a test when the peer did not start: it is part of the test run.
#define REQUIRE_SSHD_PEER()                                                                                                                \
   ASSERT_TRUE(SshdPeer::get().ready()) << "no SSH test peer: ORVANE_TEST_SSH_ENV does not name the env file of scripts/sshd-test-server.sh"
