// The password encryption tool: texts new on each run that decrypt with their login, passwords
// from a pipe or a terminal without echo, the agent secret, a wrong login refused, and exit codes.
#include "child-process.h"
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string Program()
{
   return ProgramPath("OVENCPASSWD_PROGRAM");
}

// The encrypted text, without its line end; fails the test on any other outcome.
std::string Encrypt(const std::vector<std::string> &args, const std::string &input = "",
                    const std::map<std::string, std::string> &environment = {})
{
   ChildResult result = RunChild(Program(), args, input, environment);
   EXPECT_EQ(result.exitCode, 0) << result.errors;
   EXPECT_EQ(result.output.rfind("ovenc1:", 0), 0u) << result.output;
   if (result.output.empty() || result.output.back() != '\n')
   {
      ADD_FAILURE() << "no line end: " << result.output;
      return result.output;
   }
   return result.output.substr(0, result.output.size() - 1);
}

std::string Decrypted(const std::string &password)
{
   return "Decrypted: \"" + password + "\"\n";
}
} // namespace

TEST(EncPasswd, RoundTripWithLogin)
{
   // Long passwords are kept whole, and each run uses a new salt.
   for (const std::string &password : std::vector<std::string>{"", "s3cret", "pässwörd", std::string(300, 'x')})
   {
      std::string encrypted = Encrypt({"admin", password});
      EXPECT_NE(encrypted, Encrypt({"admin", password}));
      ChildResult result = RunChild(Program(), {"-z", "admin", encrypted});
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(result.output, Decrypted(password));
   }
}

TEST(EncPasswd, PasswordFromPipeTakesOneLine)
{
   std::string encrypted = Encrypt({"admin"}, "piped password\nnext line\n");
   EXPECT_EQ(RunChild(Program(), {"-z", "admin", encrypted}).output, Decrypted("piped password"));

   // A closed input gives an empty password, as the terminal read does.
   EXPECT_EQ(RunChild(Program(), {"-z", "admin", Encrypt({"admin"})}).output, Decrypted(""));
}

TEST(EncPasswd, WrongLoginIsRefused)
{
   ChildResult result = RunChild(Program(), {"-z", "operator", Encrypt({"admin", "pw"})});
   EXPECT_EQ(result.exitCode, 1);
   EXPECT_EQ(result.output, "");
   EXPECT_NE(result.errors.find("cannot be decrypted"), std::string::npos);
}

TEST(EncPasswd, AgentSecretUsesItsLoginSetting)
{
   std::string encrypted = Encrypt({"-a", "agent-pw"});
   EXPECT_EQ(RunChild(Program(), {"-a", "-z", encrypted}).output, Decrypted("agent-pw"));
   EXPECT_EQ(RunChild(Program(), {"-z", "secret", encrypted}).output, Decrypted("agent-pw"));

   std::map<std::string, std::string> site = {{"ORVANE_AGENT_SECRET_LOGIN", "site-login"}};
   std::string siteEncrypted = Encrypt({"-a"}, "typed\n", site);
   EXPECT_EQ(RunChild(Program(), {"-a", "-z", siteEncrypted}, "", site).output, Decrypted("typed"));
   EXPECT_EQ(RunChild(Program(), {"-a", "-z", siteEncrypted}).exitCode, 1);
}

TEST(EncPasswd, TextsAndExitCodes)
{
   const std::string help = "Usage: ovencpasswd [<options>] <login> [<password>]\n"
                            "       ovencpasswd [<options>] -a [<password>]\n"
                            "Valid options are:\n"
                            "   -a           : Encrypt agent's secret.\n"
                            "   -h           : Display help and exit.\n"
                            "   -v           : Display version and exit.\n"
                            "\n"
                            "NOTE: If password is not provided it will be requested from terminal.\n";
   struct Case
   {
      std::vector<std::string> args;
      int exitCode;
      std::string output;
   } cases[] = {
       {{"-h"}, 0, help},
       {{"-v"}, 0, std::string("Orvane Password Encryption Tool Version ") + getenv("ORVANE_VERSION") + "\n"},
       {{}, 1, help},
       {{"-z"}, 1, help},
       {{"-z", "admin"}, 1, "Encrypted password is not provided\n"},
       {{"-a", "-z"}, 1, "Encrypted password is not provided\n"},
       {{"-q", "admin"}, 1, ""},
   };
   for (const Case &c : cases)
   {
      ChildResult result = RunChild(Program(), c.args);
      EXPECT_EQ(result.exitCode, c.exitCode) << testing::PrintToString(c.args);
      EXPECT_EQ(result.output, c.output) << testing::PrintToString(c.args);
   }
}

// On a terminal the password is asked for and not echoed.
TEST(EncPasswd, TerminalPromptHidesThePassword)
{
   int master;
   pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
   ASSERT_GE(pid, 0);
   if (pid == 0)
   {
      std::string program = Program();
      execl(program.c_str(), program.c_str(), "admin", static_cast<char *>(nullptr));
      _exit(127);
   }

   std::string output;
   bool prompted = false;
   struct pollfd fd = {master, POLLIN, 0};
   while (poll(&fd, 1, 30000) > 0)
   {
      char buffer[1024];
      ssize_t count = read(master, buffer, sizeof(buffer));
      if (count <= 0)
         break;
      output.append(buffer, count);
      if (!prompted && output.find("Password: ") != std::string::npos)
      {
         // Echo is switched off before the prompt is flushed, so keys typed now are not shown.
         prompted = true;
         ASSERT_EQ(write(master, "typed-secret\n", 13), 13);
      }
   }
   close(master);
   int status;
   waitpid(pid, &status, 0);
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
   EXPECT_TRUE(prompted) << output;
   EXPECT_EQ(output.find("typed-secret"), std::string::npos) << output;

   size_t start = output.find("ovenc1:");
   ASSERT_NE(start, std::string::npos) << output;
   std::string encrypted = output.substr(start, output.find_first_of("\r\n", start) - start);
   EXPECT_EQ(RunChild(Program(), {"-z", "admin", encrypted}).output, Decrypted("typed-secret"));
}
