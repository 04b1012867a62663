// A temporary folder where the openssl command line makes the CAs, keys,
// requests, certificates, revocation lists and signatures the certificate
// tests hand to the server, so that the server meets another implementation
// rather than its own output.
#pragma once

#include "temp-folder.h"

#include <gtest/gtest.h>

#include <ovtext.h>
#include <ovunicode.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

class OpenSSLFolder
{
 public:
   std::string path(const std::string &name) const { return m_folder.file(name); }
   std::wstring widePath(const std::string &name) const
   {
      wchar_t wide[1024];
      utf8_to_wchar(path(name).c_str(), -1, wide, 1024);
      return wide;
   }

   // Runs openssl in the folder; false (with the command shown) when it fails.
   testing::AssertionResult run(const std::string &arguments) const
   {
      std::string command = "cd " + m_folder.path() + " && openssl " + arguments + " >/dev/null 2>&1";
      if (std::system(command.c_str()) == 0)
         return testing::AssertionSuccess();
      return testing::AssertionFailure() << "openssl " << arguments;
   }

   void write(const std::string &name, const std::string &text) const { std::ofstream(path(name)) << text; }
   std::string read(const std::string &name) const
   {
      std::ifstream file(path(name), std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
   }

   // A CA of its own ("<name>.crt", "<name>.key") with the files "openssl ca"
   // needs to revoke and to write "<name>.crl".
   testing::AssertionResult makeCA(const std::string &name)
   {
      write(name + ".index", "");
      write(name + ".crlnumber", "01\n");
      write(name + ".serial", "1000\n");
      write(name + ".cnf", "[ca]\ndefault_ca=own\n[own]\ndatabase=" + path(name + ".index") + "\ncrlnumber=" + path(name + ".crlnumber") +
                               "\nserial=" + path(name + ".serial") + "\nnew_certs_dir=" + m_folder.path() +
                               "\npolicy=any\ndefault_md=sha256\ndefault_crl_days=2\n[any]\ncommonName=supplied\n");
      return run("req -x509 -newkey rsa:2048 -nodes -days 2 -subj /O=Test/CN=" + name +
                 " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign -keyout " + name +
                 ".key -out " + name + ".crt");
   }

   // "<name>.key" and "<name>.crt" signed by the CA; extensions is the body of
   // an extension section (may be empty).
   testing::AssertionResult issue(const std::string &ca, const std::string &name, const std::string &subject,
                                  const std::string &extensions = "")
   {
      write(name + ".ext", "[ext]\n" + extensions + "\n");
      testing::AssertionResult made = run("req -newkey rsa:2048 -nodes -subj " + subject + " -keyout " + name + ".key -out " + name + ".csr");
      if (!made)
         return made;
      return run("x509 -req -days 2 -in " + name + ".csr -CA " + ca + ".crt -CAkey " + ca + ".key -set_serial " + std::to_string(++m_serial) +
                 " -extfile " + name + ".ext -extensions ext -out " + name + ".crt");
   }

   // Valid for 30 days up to the end time, which may lie in the past.
   testing::AssertionResult issueUntil(const std::string &ca, const std::string &name, time_t end)
   {
      testing::AssertionResult made = run("req -newkey rsa:2048 -nodes -subj /CN=" + name + " -keyout " + name + ".key -out " + name + ".csr");
      if (!made)
         return made;
      return run("ca -batch -notext -config " + ca + ".cnf -keyfile " + ca + ".key -cert " + ca + ".crt -in " + name + ".csr -startdate " +
                 AsnTime(end - 30 * 86400) + " -enddate " + AsnTime(end) + " -out " + name + ".crt");
   }

   testing::AssertionResult writeCRL(const std::string &ca)
   {
      return run("ca -config " + ca + ".cnf -keyfile " + ca + ".key -cert " + ca + ".crt -gencrl -out " + ca + ".crl");
   }
   testing::AssertionResult revoke(const std::string &ca, const std::string &name)
   {
      testing::AssertionResult revoked = run("ca -config " + ca + ".cnf -keyfile " + ca + ".key -cert " + ca + ".crt -revoke " + name + ".crt");
      return revoked ? writeCRL(ca) : revoked;
   }

 private:
   static std::string AsnTime(time_t time)
   {
      struct tm fields;
      gmtime_r(&time, &fields);
      char text[32];
      strftime(text, sizeof(text), "%Y%m%d%H%M%SZ", &fields);
      return text;
   }

   TempFolder m_folder{"ovcerttest"};
   int m_serial = 0;
};
