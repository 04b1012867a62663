// The script library: lookups by name ignoring case, compilation outcomes, the reasons a VM cannot
// be created, script dependencies, and the library's listing and script messages.
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsl-environment.h>
#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovstrlist.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// The script receives its own heap copy of the source, or null for none. The environment is gone
// when this returns, so a script can use it only while it is being constructed. The caller owns
// the script until it is added to a library.
OVSL_LibraryScript *MakeScript(uint32_t id, const wchar_t *name, const wchar_t *source)
{
   OVSL_Environment env;
   return new OVSL_LibraryScript(id, uuid::generate(), name, (source != nullptr) ? MemCopyStringW(source) : nullptr, &env);
}

class ScriptLibrary : public testing::Test
{
protected:
   // Scripts passed to addScript are left to the library; the tests do not delete them.
   OVSL_Library m_library;

   void SetUp() override
   {
      // Ids 1 and 3 differ in name only by case, to test which match wins. "Broken" does not
      // compile, "Empty" has no source at all, and "Importer" compiles but cannot be loaded. The
      // order of adding matters: first-match lookups and the positions in the listing depend on
      // it.
      m_library.addScript(MakeScript(1, L"MyScript", L"return 17;"));
      m_library.addScript(MakeScript(2, L"Broken", L"if x"));
      m_library.addScript(MakeScript(3, L"myscript", L"return 3;"));
      m_library.addScript(MakeScript(4, L"Empty", nullptr));
      m_library.addScript(MakeScript(5, L"Importer", L"import Lib::Helper; return 5;"));
   }

   // Counts the factory's calls: an environment must be built only for a
   // script that passed the checks.
   ScriptVMHandle create(const wchar_t *name, ScriptVMFailureReason verdict, int *factoryCalls)
   {
      // The validator ignores the script and answers with the given verdict, so each test decides
      // how the check ends.
      return m_library.createVM(
         name,
         [factoryCalls]() {
            (*factoryCalls)++;
            // A new environment per call; it is not deleted here, as it passes to the side that
            // called the factory.
            return new OVSL_Environment();
         },
         [verdict](OVSL_LibraryScript *) { return verdict; });
   }
};

// Reads a string field whatever its wire type. A missing field gives "<absent>", which keeps it
// distinct from a field holding an empty string.
std::string Utf8Field(const OVCPMessage &msg, uint32_t fieldId)
{
   char *text = msg.getFieldAsUtf8String(fieldId);
   std::string result = (text != nullptr) ? text : "<absent>";
   MemFree(text);
   return result;
}
} // namespace

TEST_F(ScriptLibrary, LookupsIgnoreCaseAndTakeTheFirstMatch)
{
   // Matches both "MyScript" and "myscript"; the one added first, id 1, is returned.
   OVSL_LibraryScript *script = m_library.findScript(L"MYSCRIPT");
   ASSERT_NE(script, nullptr);
   EXPECT_EQ(script->getId(), 1u);
   EXPECT_STREQ(script->getName(), L"MyScript");
   EXPECT_EQ(m_library.findScript(3)->getId(), 3u);
   EXPECT_EQ(m_library.findScript(L"nothing"), nullptr);
   EXPECT_EQ(m_library.findScript(99), nullptr);

   // The program is the one owned by the script found. For a script that failed to compile the
   // result is null, although findScript does find the script.
   EXPECT_EQ(m_library.findOvslProgram(L"myScript"), script->getProgram());
   EXPECT_EQ(m_library.findOvslProgram(L"broken"), nullptr);

   // Deleting by name removes only the first match, so id 3 now answers to the same name until it
   // is deleted by id.
   m_library.deleteScript(L"MYSCRIPT");
   EXPECT_EQ(m_library.findScript(L"myscript")->getId(), 3u);
   m_library.deleteScript(3u);
   EXPECT_EQ(m_library.findScript(L"myscript"), nullptr);
   // An unknown name leaves the library as it is.
   m_library.deleteScript(L"nothing");

   int visited = 0;
   m_library.forEach([&visited](const OVSL_LibraryScript *) { visited++; });
   // Five scripts were added and two deleted.
   EXPECT_EQ(visited, 3);
}

TEST_F(ScriptLibrary, ScriptKeepsItsCompilationOutcome)
{
   const OVSL_LibraryScript *broken = m_library.findScript(L"Broken");
   // A failed compilation does not lose the script: its source and the error line stay available.
   // A line of -1 means that there was no error.
   EXPECT_FALSE(broken->isValid());
   EXPECT_EQ(broken->getDiagnostic().errorLineNumber, 1);
   EXPECT_STREQ(broken->getSourceCode(), L"if x");

   const OVSL_LibraryScript *valid = m_library.findScript(L"MyScript");
   EXPECT_TRUE(valid->isValid());
   EXPECT_EQ(valid->getDiagnostic().errorLineNumber, -1);

   const OVSL_LibraryScript *empty = m_library.findScript(L"Empty");
   // Null source counts as a valid, empty program, and the source stays null instead of turning
   // into an empty string.
   ASSERT_TRUE(empty->isValid());
   EXPECT_TRUE(empty->getProgram()->isEmpty());
   EXPECT_EQ(empty->getSourceCode(), nullptr);

   OVSL_LibraryScript unnamed;
   EXPECT_EQ(unnamed.getId(), 0u);
   EXPECT_STREQ(unnamed.getName(), L"");
   // Even a default-constructed script has a program object, so callers need no null check for
   // this case.
   ASSERT_NE(unnamed.getProgram(), nullptr);
   EXPECT_TRUE(unnamed.getProgram()->isEmpty());
}

TEST(ScriptLibraryNames, LongNameIsCut)
{
   std::wstring name(1500, L'n');
   std::unique_ptr<OVSL_LibraryScript> script(MakeScript(1, name.c_str(), L"return 0;"));
   // The limit counts characters without the terminator: of 1500 exactly
   // OVSL_MAX_LIBRARY_SCRIPT_NAME remain.
   EXPECT_EQ(wcslen(script->getName()), static_cast<size_t>(OVSL_MAX_LIBRARY_SCRIPT_NAME));
}

TEST_F(ScriptLibrary, CreateVMReasons)
{
   // The rows follow the order of the checks: the name is looked up, the compilation outcome is
   // examined, the validator is asked, the environment is built, the program is loaded. The first
   // failure decides the reason. A validator's verdict is passed on unchanged, so SCRIPT_IS_EMPTY
   // comes back for a script that has code. Only the last two rows get as far as the factory.
   static const struct
   {
      const wchar_t *name;
      ScriptVMFailureReason verdict;
      ScriptVMFailureReason expected;
      int factoryCalls;
      const wchar_t *text;
   } cases[] = {
      {L"nothing", SUCCESS, SCRIPT_IS_MISSING, 0, L"Script not found"},
      {L"broken", SUCCESS, SCRIPT_VALIDATION_ERROR, 0, L"Script validation error"},
      {L"MyScript", SCRIPT_IS_EMPTY, SCRIPT_IS_EMPTY, 0, L"Script is empty"},
      {L"MyScript", SUCCESS, SUCCESS, 1, L"Success"},
      // The import of a module that exists nowhere makes the load fail.
      {L"importer", SUCCESS, SCRIPT_LOAD_ERROR, 1, L"Script load error"},
   };
   for (const auto &c : cases)
   {
      int factoryCalls = 0;
      ScriptVMHandle handle = create(c.name, c.verdict, &factoryCalls);
      EXPECT_EQ(handle.reason, c.expected) << c.name;
      EXPECT_EQ(factoryCalls, c.factoryCalls) << c.name;
      // A VM comes exactly with SUCCESS; every other reason goes with a null pointer.
      EXPECT_EQ(handle.vm != nullptr, c.expected == SUCCESS) << c.name;
      EXPECT_STREQ(handle.failureReasonText(), c.text);
      // The handle does not free its VM, so the caller does; for failures this deletes null, which
      // does nothing.
      delete handle.vm;
   }
   // A reason outside the known ones still has a text.
   EXPECT_STREQ(ScriptVMHandle(static_cast<ScriptVMFailureReason>(9)).failureReasonText(), L"Unknown");
}

TEST_F(ScriptLibrary, CreateVMWithoutValidatorFindsNothing)
{
   ScriptVMHandle handle = m_library.createVM(L"MyScript", []() { return new OVSL_Environment(); }, nullptr);
   // Without a validator, a script that exists and compiled is reported as missing, and no VM is
   // created.
   EXPECT_EQ(handle.reason, SCRIPT_IS_MISSING);
   EXPECT_EQ(handle.vm, nullptr);

   // A script that did not compile says so, validator or not.
   handle = m_library.createVM(L"Broken", []() { return new OVSL_Environment(); }, nullptr);
   EXPECT_EQ(handle.reason, SCRIPT_VALIDATION_ERROR);
   EXPECT_EQ(handle.vm, nullptr);
}

TEST_F(ScriptLibrary, CreatedVMRunsTheScript)
{
   // This overload takes a ready environment and returns the bare VM, owned by the caller, or null
   // without a reason.
   std::unique_ptr<OVSL_VM> vm(m_library.createVM(L"myScript", new OVSL_Environment()));
   ASSERT_NE(vm, nullptr);
   // The VM has its own copy: the script may go while the VM lives.
   m_library.deleteScript(L"MyScript");
   ASSERT_TRUE(vm->run()) << vm->getErrorText();
   EXPECT_EQ(vm->getResult()->getValueAsInt32(), 17);

   // Three different failures, in compilation, loading and lookup, look the same through this
   // overload; a caller who needs the reason uses the one returning a handle.
   EXPECT_EQ(m_library.createVM(L"broken", new OVSL_Environment()), nullptr);
   EXPECT_EQ(m_library.createVM(L"importer", new OVSL_Environment()), nullptr);
   EXPECT_EQ(m_library.createVM(L"nothing", new OVSL_Environment()), nullptr);
}

TEST_F(ScriptLibrary, ScriptDependencies)
{
   // An empty list means that the script imports nothing. Null, as further down, means that there
   // is no compiled script to ask. The caller owns the list.
   std::unique_ptr<StringList> modules(m_library.getScriptDependencies(L"MYSCRIPT"));
   ASSERT_NE(modules, nullptr);
   EXPECT_EQ(modules->size(), 0);

   modules.reset(m_library.getScriptDependencies(L"IMPORTER"));
   ASSERT_NE(modules, nullptr);
   ASSERT_EQ(modules->size(), 1);
   // The module name is listed although no such module exists: dependencies come from the compiled
   // program, not from loading it.
   EXPECT_STREQ(modules->get(0), L"Lib::Helper");

   EXPECT_EQ(m_library.getScriptDependencies(L"Broken"), nullptr);
   EXPECT_EQ(m_library.getScriptDependencies(L"nothing"), nullptr);
}

TEST(ScriptLibraryMessages, EmptyLibraryListsOnlyTheCount)
{
   OVSL_Library library;
   OVCPMessage msg;
   library.fillMessage(&msg);
   EXPECT_EQ(msg.getFieldCount(), 1u);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_SCRIPTS), 0u);
}

TEST_F(ScriptLibrary, ListingAndScriptMessages)
{
   OVCPMessage listing;
   m_library.fillMessage(&listing);
   // Each script takes two fields, id and then name, in the order of adding. Script number i,
   // counted from 0, starts at VID_LIST_BASE + 2 * i, so the fourth, "Empty", has its id at +6 and
   // its name at +7. With the count field that makes 1 + 5 * 2 = 11 fields.
   EXPECT_EQ(listing.getFieldAsUInt32(VID_NUM_SCRIPTS), 5u);
   EXPECT_EQ(listing.getFieldAsUInt32(VID_LIST_BASE), 1u);
   EXPECT_EQ(Utf8Field(listing, VID_LIST_BASE + 1), "MyScript");
   EXPECT_EQ(listing.getFieldAsUInt32(VID_LIST_BASE + 6), 4u);
   EXPECT_EQ(Utf8Field(listing, VID_LIST_BASE + 7), "Empty");
   EXPECT_EQ(listing.getFieldCount(), 11u);

   // Strings follow the peer's protocol version.
   for (int version : {4, 5})
   {
      OVCPMessage msg(version);
      m_library.findScript(L"broken")->fillMessage(&msg);
      EXPECT_EQ(msg.getFieldAsUInt32(VID_SCRIPT_ID), 2u);
      // A version 4 message stores the name as OVCP_DT_STRING, a version 5 one as UTF-8. Utf8Field
      // gives the same text for both.
      EXPECT_EQ(msg.getFieldType(VID_NAME), (version < 5) ? OVCP_DT_STRING : OVCP_DT_UTF8_STRING);
      EXPECT_EQ(Utf8Field(msg, VID_NAME), "Broken");
      EXPECT_EQ(Utf8Field(msg, VID_SCRIPT_CODE), "if x");
   }

   OVCPMessage withoutSource;
   m_library.findScript(L"Empty")->fillMessage(&withoutSource);
   // Null source leaves the field out of the message instead of sending an empty string.
   EXPECT_FALSE(withoutSource.isFieldExist(VID_SCRIPT_CODE));
}
