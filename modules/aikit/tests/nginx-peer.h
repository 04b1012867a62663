// A throw-away nginx on 127.0.0.1 with a configuration of its own, the web
// service the web-services tests call through the test agent: documents in
// JSON, XML and a 70,000-character text, a folder behind basic
// authentication (login "alice", password "wonderland"), a 302 redirect,
// an echo of the request's URI, host and two headers, and the same
// documents over TLS with a self-signed certificate that openssl makes at
// start. One process, in the foreground, stopped with the peer.
#pragma once

#include "peer-ports.h"
#include "temp-folder.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

class NginxPeer
{
 public:
   static constexpr size_t LONG_DOCUMENT_CHARACTERS = 70000;

   NginxPeer() : m_folder("aikit-nginx") {}
   ~NginxPeer() { stop(); }

   // False when nginx or openssl could not be started.
   bool start()
   {
      writeDocuments();
      std::string certificate = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=orvane-test -keyout '" +
                                m_folder.file("key.pem") + "' -out '" + m_folder.file("cert.pem") + "' >/dev/null 2>&1";
      if (std::system(certificate.c_str()) != 0)
         return false;
      std::vector<uint16_t> ports = StartPeerOnFreePorts(
          SOCK_STREAM, 2,
          [this](const std::vector<uint16_t> &picked)
          {
             m_port = picked[0];
             m_tlsPort = picked[1];
             writeConfiguration();
             return launch();
          },
          [this] { stop(); });
      return !ports.empty();
   }

   void stop()
   {
      if (m_pid <= 0)
         return;
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
   }

   std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
   std::string tlsUrl(const std::string &path) const { return "https://127.0.0.1:" + std::to_string(m_tlsPort) + path; }
   std::string document(const std::string &name) const
   {
      std::ifstream in(m_folder.file("www/" + name), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
   }

 private:
   TempFolder m_folder;
   pid_t m_pid = -1;
   uint16_t m_port = 0;
   uint16_t m_tlsPort = 0;

   void writeDocuments()
   {
      std::filesystem::create_directories(m_folder.file("www/private"));
      std::filesystem::create_directories(m_folder.file("temp"));
      std::ofstream(m_folder.file("www/data.json")) << R"({"data":{"cpu":{"load":"0.42"},"disks":["sda","sdb"]},"name":"box"})";
      std::ofstream(m_folder.file("www/data.xml"))
          << R"(<sensors><sensor id="1"><value>21.5</value></sensor><sensor id="2"><value>19.0</value></sensor></sensors>)";
      // One two-byte character, so characters and bytes differ.
      std::ofstream(m_folder.file("www/long.txt")) << "\xC3\xA9" << std::string(LONG_DOCUMENT_CHARACTERS - 1, 'x');
      std::ofstream(m_folder.file("www/private/secret.json")) << R"({"secret":"42"})";
      std::ofstream(m_folder.file("htpasswd")) << "alice:{PLAIN}wonderland\n";
   }

   void writeConfiguration()
   {
      std::string root = m_folder.file("www"), temp = m_folder.file("temp");
      std::ofstream(m_folder.file("nginx.conf"))
          << "daemon off;\nmaster_process off;\npid " << m_folder.file("nginx.pid") << ";\nerror_log " << m_folder.file("error.log")
          << ";\nevents {}\nhttp {\n  access_log off;\n  client_body_temp_path " << temp << "/body;\n  proxy_temp_path " << temp
          << "/proxy;\n  fastcgi_temp_path " << temp << "/fastcgi;\n  uwsgi_temp_path " << temp << "/uwsgi;\n  scgi_temp_path " << temp
          << "/scgi;\n  types { application/json json; application/xml xml; text/plain txt; }\n"
          << "  server {\n    listen 127.0.0.1:" << m_port << ";\n    root " << root << ";\n"
          << "    location /private/ { auth_basic \"private\"; auth_basic_user_file " << m_folder.file("htpasswd") << "; }\n"
          << "    location = /moved { return 302 /data.json; }\n"
          << "    location /echo/ { default_type text/plain; return 200 \"uri=$request_uri host=$host tag=$http_x_tag "
             "injected=$http_x_injected\"; }\n"
          << "  }\n  server {\n    listen 127.0.0.1:" << m_tlsPort << " ssl;\n    root " << root << ";\n    ssl_certificate "
          << m_folder.file("cert.pem") << ";\n    ssl_certificate_key " << m_folder.file("key.pem") << ";\n  }\n}\n";
   }

   // The process id of the nginx started; 0 when none could be.
   pid_t launch()
   {
      std::string configuration = m_folder.file("nginx.conf"), prefix = m_folder.path(), errors = m_folder.file("error.log");
      // Debian keeps it in /usr/sbin, which a test's PATH may lack.
      const char *program = (access("/usr/sbin/nginx", X_OK) == 0) ? "/usr/sbin/nginx" : "nginx";
      const char *argv[] = {program, "-p", prefix.c_str(), "-e", errors.c_str(), "-c", configuration.c_str(), nullptr};
      if (posix_spawnp(&m_pid, program, nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
         m_pid = -1;
      return (m_pid > 0) ? m_pid : 0;
   }
};
