// ovtestagent: the test agent as a program, serving until SIGINT or SIGTERM.
//   ovtestagent [-p port] [-s secret] [-e] [-r folder] [-t port] [-o name=value ...]
// It prints the port it listens on as its first line of output.
#include "test-agent-tunnel.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

static void TestAgentUsage()
{
   fprintf(stderr, "Usage: ovtestagent [-p port] [-s secret] [-e] [-r folder] [-t port] [-o name=value ...]\n"
                   "  -p  port to listen on (default: any free port)\n"
                   "  -s  shared secret (default: none)\n"
                   "  -e  require encryption\n"
                   "  -r  folder of the file handlers\n"
                   "  -t  open a tunnel to this port of 127.0.0.1 (-o tunnel.ca=file)\n"
                   "  -o  option of a feature handler\n");
}

static bool TestAgentParseOption(TestAgentConfig &config, const char *text)
{
   const char *separator = strchr(text, '=');
   if (separator == nullptr)
      return false;
   config.options[std::string(text, separator)] = separator + 1;
   return true;
}

int main(int argc, char *argv[])
{
   TestAgentConfig config;
   uint16_t port = 0;
   uint16_t tunnelPort = 0;
   int ch;
   while ((ch = getopt(argc, argv, "ep:r:s:t:o:h")) != -1)
   {
      switch (ch)
      {
         case 'e':
            config.requireEncryption = true;
            break;
         case 'p':
            port = static_cast<uint16_t>(strtoul(optarg, nullptr, 10));
            break;
         case 'r':
            config.fileRoot = optarg;
            break;
         case 's':
            config.secret = optarg;
            break;
         case 't':
            tunnelPort = static_cast<uint16_t>(strtoul(optarg, nullptr, 10));
            break;
         case 'o':
            if (!TestAgentParseOption(config, optarg))
            {
               TestAgentUsage();
               return 1;
            }
            break;
         default:
            TestAgentUsage();
            return (ch == 'h') ? 0 : 1;
      }
   }

   sigset_t stopSignals;
   sigemptyset(&stopSignals);
   sigaddset(&stopSignals, SIGINT);
   sigaddset(&stopSignals, SIGTERM);
   pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
   signal(SIGPIPE, SIG_IGN);

   TestAgent agent(config);
   if (!agent.start(port))
   {
      perror("ovtestagent: cannot listen");
      return 2;
   }
   TestAgentProgramTunnel tunnel(agent);
   if (tunnelPort != 0 && !tunnel.open(tunnelPort))
   {
      fprintf(stderr, "ovtestagent: cannot open a tunnel to port %u\n", tunnelPort);
      return 3;
   }
   printf("%u\n", agent.port());
   fflush(stdout);

   int signal;
   sigwait(&stopSignals, &signal);
   agent.stop();
   return 0;
}
