// The shell driver's command templates run by the real /bin/sh: in every context a macro can
// stand in (quotes, substitutions, arithmetic, here-documents, eval, trap, comments, the list
// form), a hostile message value runs nothing and a harmless one arrives as its exact text;
// where no reference can work, the message is refused.
#include "ncd-peers.h"

#include "../shell/shell-driver.h"
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
std::string ShellFolder()
{
   // The folder is made on the first call and its path is reused after that.
   static std::string folder = []
   {
      std::string path = TestFolder() + "/shell";
      std::filesystem::create_directories(path);
      return path;
   }();
   return folder;
}

std::wstring Wide(const std::string &text)
{
   // The pointer from cstr() belongs to the temporary String, so the text is copied before that
   // object goes at the end of the statement.
   return std::wstring(String(text.c_str()).cstr());
}

std::string Utf8(const std::wstring &text)
{
   // The converter returns a buffer that the caller has to free with MemFree(), so the text is
   // copied out first.
   char *utf8 = UTF8StringFromWideString(text.c_str());
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

std::wstring ReplaceAll(std::wstring text, const std::wstring &from, const std::wstring &to)
{
   // The search goes on behind the inserted text, so a replacement that contains the searched text
   // is not replaced again: "a" to "aa" ends after one pass. The searched text must not be empty,
   // as it would be found without end.
   for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
   return text;
}

std::string ReadOutput(const std::string &path)
{
   // A file that was not created reads as "", so a command that wrote nothing fails the comparison
   // with the expected text. Binary mode keeps the bytes as they are.
   std::ifstream in(path, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

// Runs the template for a message whose subject and text are the value, as the driver
// does, and waits for the command to end; false when the driver would not start it.
bool RunTemplate(const std::wstring &command, const std::wstring &value)
{
   ShellInvocation invocation;
   // False stands for a refused template, and nothing has been run at that point.
   if (!BuildShellInvocation(command.c_str(), {L"r", value.c_str(), value.c_str()}, &invocation))
      return false;
   // The invocation has two parts, arguments and environment variables, and both must be handed
   // over before execute(); without the variables, a command that refers to them would find them
   // unset.
   ProcessExecutor executor(invocation.arguments);
   for (const auto &variable : invocation.environment)
      executor.setEnvironmentVariable(variable.first, variable.second);
   if (!executor.execute())
      return false;
   // The tests look at files after this call, and the "trap" case writes its output only when the
   // shell exits, so returning early would give wrong results. A command still running after 20
   // seconds fails the test, but the function goes on and returns true.
   EXPECT_TRUE(executor.waitForCompletion(20000)) << Utf8(command);
   return true;
}

// Each piece would show a different mistake: quotes and the backslash show wrong quoting, $HOME
// and `x` expansion, the double blank word splitting, * file name matching, and EOF clashes with
// the here-document delimiter. It has no line end at the end, because command substitution would
// drop it.
const wchar_t *const HARMLESS = L"it's \"q\" $HOME `x` \\ a  b * ;|& EOF";

struct ContextCase
{
   const char *context;
   const wchar_t *command;  // OUT stands for the output file
   const wchar_t *harmless; // null: HARMLESS
   const wchar_t *expected; // what OUT holds, %v standing for the value; null: refused
};

// Quotes around a macro may be syntax or text: '${text}' gives the bare value, while "<'${text}'>"
// keeps the single quotes. In arithmetic 41 gives 42, and the default value, not being a number,
// is refused. A here-document adds its own line end, and <<- strips the leading tab. With a quoted
// delimiter the shell expands nothing in the body, so that template is refused as well.
const ContextCase CONTEXTS[] = {
    {"plain", L"printf %s ${text} > OUT", nullptr, L"%v"},
    {"single quotes", L"printf %s '${text}' > OUT", nullptr, L"%v"},
    {"double quotes", L"printf %s \"${TEXT}\" > OUT", nullptr, L"%v"},
    {"single quotes inside double", L"printf %s \"<'${text}'>\" > OUT", nullptr, L"<'%v'>"},
    {"double quotes inside single", L"printf %s '<\"${text}\">' > OUT", nullptr, L"<\"%v\">"},
    {"escaped quote before", L"printf %s \\' ${text} > OUT", nullptr, L"'%v"},
    {"command substitution", L"printf %s \"$(printf %s ${subject} | cut -c1-200)\" > OUT", nullptr, L"%v"},
    {"single quotes in a substitution", L"printf %s \"$(printf %s '${text}')\" > OUT", nullptr, L"%v"},
    {"nested substitutions", L"printf %s \"$(printf %s \"$(printf %s ${text})\")\" > OUT", nullptr, L"%v"},
    {"backticks", L"x=`printf %s ${text}`; printf %s \"$x\" > OUT", nullptr, L"%v"},
    {"backticks in double quotes", L"printf %s \"`printf %s '${text}'`\" > OUT", nullptr, L"%v"},
    {"arithmetic", L"printf %s $((${text} + 1)) > OUT", L"41", L"42"},
    {"arithmetic, not a number", L"printf %s $((${text} + 1)) > OUT", nullptr, nullptr},
    {"backticks in backticks", L"x=`y=\\`printf %s ${text}\\`; printf %s \"$y\"`; printf %s \"$x\" > OUT", nullptr, L"%v"},
    {"here-document", L"cat > OUT <<EOF\n<${text}>\nEOF\n", nullptr, L"<%v>\n"},
    {"here-document with a substitution", L"cat > OUT <<-EOF\n\t$(printf %s '${text}')\n\tEOF\n", nullptr, L"%v\n"},
    {"here-document in a substitution", L"printf %s \"$(cat <<EOF\n${text}\nEOF\n)\" > OUT", nullptr, L"%v"},
    {"here-document with a quoted delimiter", L"cat > OUT <<'EOF'\n$HOME '${text}'\nEOF\n", nullptr, nullptr},
    {"after a here-document with a quoted delimiter", L"cat > /dev/null <<'E'\n'\nE\nprintf %s '${text}' > OUT", nullptr, L"%v"},
    {"eval of a double-quoted line", L"eval \"printf %s ${text} > OUT\"", nullptr, L"%v"},
    {"eval of a single-quoted line", L"eval 'printf %s ${text}' > OUT", nullptr, L"%v"},
    {"eval of words", L"eval printf %s ${text} > OUT", nullptr, L"%v"},
    {"eval with quotes of its own", L"eval \"printf %s \\\"${text}\\\"\" > OUT", nullptr, L"%v"},
    {"eval in a substitution", L"printf %s \"$(eval 'printf %s ${text}')\" > OUT", nullptr, L"%v"},
    {"eval of an eval", L"eval \"eval 'printf %s ${text}'\" > OUT", nullptr, L"%v"},
    {"eval of a substitution holding eval", L"eval \"$(eval 'printf %s ${text}')\" > OUT", nullptr, nullptr},
    {"eval in a case pattern's commands",
     L"x=\"$(case x in (x) true; eval \"printf %s '${text}'\" ;; y|z) ;; esac)\"; printf %s \"$x\" > OUT", nullptr, L"%v"},
    {"subshells", L"( (printf %s '${text}') ) > OUT", nullptr, L"%v"},
    {"after text shells read differently", L"printf %s $'\\'' ${text} > OUT", nullptr, nullptr},
    {"arithmetic holding a command", L"printf %s $(( eval printf %s \"$(printf %s ${text})\" ) ) > OUT", nullptr, nullptr},
    {"after an arithmetic command", L"((x = 1 << 2)); printf %s ${text} > OUT", nullptr, nullptr},
    {"trap", L"trap 'printf %s ${text} > OUT' EXIT", nullptr, L"%v"},
    {"alias", L"alias say='printf %s ${text} > OUT'\nsay", nullptr, L"%v"},
    {"after a comment", L"# it's ${text}\nprintf %s '${text}' > OUT", nullptr, L"%v"},
    {"list form", L"['/bin/sh', '-c', 'printf %s \"$1\" > OUT', 'sh', '<${text}>']", nullptr, L"<%v>"},
    {"list form, a value as an item", L"['/bin/sh', '-c', 'printf %s \"$1\" > OUT', 'sh', ${text}]", nullptr, L"%v"},
    {"list form after blanks", L"  ['/bin/sh', '-c', 'printf %s \"$1\" > OUT', 'sh', '${text}']", nullptr, L"%v"},
};

// MARK stands for the marker file.
const wchar_t *const HOSTILE[] = {
    L"$(touch MARK)", L"`touch MARK`",     L"'; touch MARK; '",  L"\"; touch MARK; \"", L"\\\"; touch MARK; #", L"x\nEOF\ntouch MARK\n",
    L"x; touch MARK", L"a[$(touch MARK)]", L"', 'touch', 'MARK", L"'\"`touch MARK`\"'", L"$((`touch MARK`))",
};
} // namespace

TEST(ShellCommand, AHostileValueRunsNothingInAnyContext)
{
   // An absolute path, put in wherever a hostile value says MARK, so the file would be found
   // whatever folder the command ran in.
   const std::string marker = ShellFolder() + "/marker";
   const std::string out = ShellFolder() + "/hostile-out";
   for (const auto &c : CONTEXTS)
   {
      for (const wchar_t *hostile : HOSTILE)
      {
         std::wstring value = ReplaceAll(hostile, L"MARK", Wide(marker));
         // The result is left aside on purpose: a refused template runs nothing, which meets the
         // test just as well.
         RunTemplate(ReplaceAll(c.command, L"OUT", Wide(out)), value);
         // Checks the side effect and not the output. If, for example, "x; touch MARK" were pasted
         // unquoted into the plain template, the shell would run touch as a second command and the
         // file would exist.
         EXPECT_FALSE(std::filesystem::exists(marker)) << c.context << ": " << Utf8(value);
         // Cleared after each value, so one failure is not reported again for all the combinations
         // that follow. Removing a file that does not exist is not an error.
         std::filesystem::remove(marker);
      }
   }
}

TEST(ShellCommand, AHarmlessValueArrivesAsItsExactText)
{
   int n = 0;
   for (const auto &c : CONTEXTS)
   {
      // Each case gets an output file of its own, so a command that writes nothing cannot pass on
      // what an earlier one left there.
      const std::string out = ShellFolder() + "/out" + std::to_string(++n);
      const std::wstring value = (c.harmless != nullptr) ? c.harmless : HARMLESS;
      const bool ran = RunTemplate(ReplaceAll(c.command, L"OUT", Wide(out)), value);
      // Checks both directions: a template that should work must start, and one without an
      // expected text must be refused.
      EXPECT_EQ(ran, c.expected != nullptr) << c.context;
      // "<%v>" becomes the value between angle brackets. The arithmetic case expects "42", which
      // has no %v and is compared as it stands.
      if (c.expected != nullptr)
         EXPECT_EQ(ReadOutput(out), Utf8(ReplaceAll(c.expected, L"%v", value))) << c.context;
   }
}
