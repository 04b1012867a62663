// The core functions that run the string methods' code with the text as
// their first argument: argument checks of their own, then the method.
#include "string-methods.h"
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Calls the handlers directly, without compiling a script, so that their own checks of argument
// count and type are what answers. Each case carries its arguments as short specs, which
// MakeArgument turns into values; Call runs the handler in a fresh VM and folds the result or
// error code into one string to compare with outcome.
struct CoreHandlerCase
{
   const char *name;
   OVSL_ExtFunctionHandler handler;
   std::vector<const char *> arguments; // "null", "i:<number>" or text
   std::string outcome;                 // "<type>:<string form>" or "error <code>"
};

OVSL_Value *MakeArgument(OVSL_VM *vm, const char *spec)
{
   if (strcmp(spec, "null") == 0)
      return vm->createValue();
   // The prefix decides the type, so a text argument can be neither "null" nor start with "i:".
   if (strncmp(spec, "i:", 2) == 0)
      return vm->createValue(static_cast<int32_t>(atoi(spec + 2)));
   return vm->createValue(spec);
}

std::string Call(const CoreHandlerCase &c)
{
   OVSL_VM vm(new OVSL_Environment());
   std::vector<OVSL_Value *> argv;
   for (const char *spec : c.arguments)
      argv.push_back(MakeArgument(&vm, spec));
   OVSL_Value *result = nullptr;
   int rc = c.handler(static_cast<int>(argv.size()), argv.data(), &result, &vm);
   // The result is read only on success, and its text is copied before the value is released. The
   // type name is included so that a number turned into text would be noticed.
   std::string outcome = (rc != 0) ? "error " + std::to_string(rc) : std::string(result->getTypeName()) + ":" + result->getValueAsMBString();
   if (result != nullptr)
      vm.releaseValue(result);
   for (OVSL_Value *value : argv)
      vm.releaseValue(value);
   return outcome;
}

class CoreStringHandlers : public ::testing::TestWithParam<CoreHandlerCase>
{
};
} // namespace

TEST_P(CoreStringHandlers, CheckTheTextThenActAsTheMethod)
{
   EXPECT_EQ(Call(GetParam()), GetParam().outcome) << GetParam().name;
}

// left fills up on the right: abc to 5 characters with * is abc**. right fills up in front, with
// blanks if no filler is given. Two or three arguments are accepted, while one or four give 12; a
// null text gives 17, and a count that is text or 2147483647 gives 19. upper returns the int32 12
// unchanged in type, and splitting a,b,,c keeps the empty piece between the two commas.
INSTANTIATE_TEST_SUITE_P(
    Table, CoreStringHandlers,
    ::testing::Values(CoreHandlerCase{"left pads", F_left, {"abc", "i:5", "*"}, "string:abc**"},
                      CoreHandlerCase{"right pads", F_right, {"abc", "i:5"}, "string:  abc"},
                      CoreHandlerCase{"right cuts", F_right, {"abcdef", "i:2"}, "string:ef"},
                      CoreHandlerCase{"left of null", F_left, {"null", "i:2"}, "error 17"},
                      CoreHandlerCase{"left without count", F_left, {"abc"}, "error 12"},
                      CoreHandlerCase{"left with four", F_left, {"abc", "i:1", "x", "y"}, "error 12"},
                      CoreHandlerCase{"left text count", F_left, {"abc", "x"}, "error 19"},
                      CoreHandlerCase{"left huge count", F_left, {"abc", "i:2147483647"}, "error 19"},
                      CoreHandlerCase{"upper", F_upper, {"MiXed"}, "string:MIXED"},
                      CoreHandlerCase{"upper keeps numbers", F_upper, {"i:12"}, "int32:12"},
                      CoreHandlerCase{"lower", F_lower, {"MiXed"}, "string:mixed"},
                      CoreHandlerCase{"lower of null", F_lower, {"null"}, "error 17"},
                      CoreHandlerCase{"trim", F_trim, {" \tab c\t "}, "string:ab c"},
                      CoreHandlerCase{"ltrim", F_ltrim, {" \tab "}, "string:ab "},
                      CoreHandlerCase{"rtrim", F_rtrim, {" ab\t "}, "string: ab"},
                      CoreHandlerCase{"trim of null", F_trim, {"null"}, "error 17"},
                      CoreHandlerCase{"split", F_SplitString, {"a,b,,c", ","}, "array:[a, b, , c]"},
                      CoreHandlerCase{"split of null", F_SplitString, {"null", ","}, "error 17"},
                      CoreHandlerCase{"split at null", F_SplitString, {"a,b", "null"}, "error 17"}));
