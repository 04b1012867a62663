// Turns a password into the encrypted text form that configuration files and
// the agent accept, and (with a hidden option) back, so operators need not
// keep passwords in plain sight.
#include <ovterminal.h>
#include <ovgetopt.h>
#include <ovinit.h>
#include <ovsecret.h>
#include <ovunicode.h>
#include <ovversion.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <unistd.h>
#include <vector>

#define PASSWORD_BUFFER_SIZE 256

static void PrintHelp()
{
   printf("Usage: ovencpasswd [<options>] <login> [<password>]\n"
          "       ovencpasswd [<options>] -a [<password>]\n"
          "Valid options are:\n"
          "   -a           : Encrypt agent's secret.\n"
          "   -h           : Display help and exit.\n"
          "   -v           : Display version and exit.\n"
          "\n"
          "NOTE: If password is not provided it will be requested from terminal.\n");
}

// Reads one line without its line end; echo is off while the operator types.
// A failed read leaves the password empty.
static void ReadPassword(char *password, size_t size)
{
   password[0] = 0;
   // Echo goes off before the prompt, so keys typed at once stay hidden.
   TerminalInputMode mode(false);
   if (mode.changed())
   {
      fputs("Password: ", stderr);
      fflush(stderr);
   }
   if (fgets(password, static_cast<int>(size), stdin) == nullptr)
      password[0] = 0;
   password[strcspn(password, "\r\n")] = 0;
   if (mode.changed())
      fputc('\n', stderr);
}

static int Encrypt(const char *login, const char *passwordArgument)
{
   char typed[PASSWORD_BUFFER_SIZE] = "";
   if (passwordArgument == nullptr)
      ReadPassword(typed, sizeof(typed));
   const char *password = (passwordArgument != nullptr) ? passwordArgument : typed;

   // Prefix, then Base64 of salt, cipher text and tag.
   size_t length = strlen(password);
   std::vector<char> encrypted(strlen(ENCRYPTED_PASSWORD_PREFIX) + (length + 32 + 2) / 3 * 4 + 1);
   bool success = EncryptPasswordA(login, password, encrypted.data(), encrypted.size());
   explicit_bzero(typed, sizeof(typed));
   if (!success)
   {
      fprintf(stderr, "Password encryption failed\n");
      return 1;
   }
   printf("%s\n", encrypted.data());
   return 0;
}

static int Decrypt(const char *login, const char *encrypted)
{
   wchar_t *wideLogin = WideStringFromUTF8String(login);
   wchar_t *wideEncrypted = WideStringFromUTF8String(encrypted);
   // The plain text is never longer than its encrypted form.
   std::vector<wchar_t> decrypted(wcslen(wideEncrypted) + 1);
   bool success = DecryptPasswordW(wideLogin, wideEncrypted, decrypted.data(), decrypted.size());
   MemFree(wideLogin);
   MemFree(wideEncrypted);
   if (success)
      printf("Decrypted: \"%ls\"\n", decrypted.data());
   else
      fprintf(stderr, "Password cannot be decrypted with this login\n");
   explicit_bzero(decrypted.data(), decrypted.size() * sizeof(wchar_t));
   return success ? 0 : 1;
}

int main(int argc, char *argv[])
{
   InitOrvaneProcess(true, false);

   bool agentSecret = false;
   bool decrypt = false;
   int ch;
   while ((ch = getoptA(argc, argv, "ahvz")) != -1)
   {
      switch (ch)
      {
      case 'a':
         agentSecret = true;
         break;
      case 'h':
         PrintHelp();
         return 0;
      case 'v':
         printf("Orvane Password Encryption Tool Version %s\n", ORVANE_VERSION_STRING_A);
         return 0;
      case 'z':
         decrypt = true;
         break;
      default:
         return 1;
      }
   }

   if (!agentSecret && optind >= argc)
   {
      PrintHelp();
      return 1;
   }

   const char *login = agentSecret ? AgentSecretLogin() : argv[optind++];
   const char *secondArgument = (optind < argc) ? argv[optind] : nullptr;
   if (decrypt)
   {
      if (secondArgument == nullptr)
      {
         printf("Encrypted password is not provided\n");
         return 1;
      }
      return Decrypt(login, secondArgument);
   }
   return Encrypt(login, secondArgument);
}
