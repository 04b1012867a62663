// The server's script constants: each value type reaches scripts as its
// own type, names are matched whole and with their letter case, and every
// other name goes on to the language's constants, also where its first
// letter is one the server's groups use.
#include "vm-test-helpers.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-script-env-server.h>

#include <ovsl-compiler.h>
#include <ovsl-vm.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Checks the constants from two sides. The first two tests compile a one-line script that returns
// a constant, run it and look at the value the VM gives back, so they cover the compiler's
// handling of the name as well as the lookup. The last test asks the environment directly, because
// there a missing name shows as a null pointer and names that no script could contain, such as the
// empty one, can be tried too. Each test makes its own environment, so no state passes between
// them.
TEST(ServerScriptConstants, ValuesReachScriptsWithTheirTypes)
{
   struct Case
   {
      const char *constant;
      int type;
      // Compared only when text is null; the string and GUID rows leave it 0.
      uint64_t number;
      const char *text; // for string and GUID values
   };
   // The type belongs to each constant, not to its group or size: NodeCapability::SNMP is 1 and
   // still 64 bits wide like NETCONF, whose value does not fit in 32, while
   // DCI::STORE_CHANGES_ONLY is unsigned and DCI::COUNTER64 signed.
   const Case cases[] = {
       {"NodeCapability::NETCONF", OVSL_VALUE_UINT64, UINT64_C(0x4000000000), nullptr},
       {"NodeCapability::SNMP", OVSL_VALUE_UINT64, 1, nullptr},
       {"NodeCapability::LocalVNC", OVSL_VALUE_UINT64, UINT64_C(0x100000000), nullptr},
       {"DCI::STORE_CHANGES_ONLY", OVSL_VALUE_UINT32, 0x40000, nullptr},
       {"DCI::COUNTER64", OVSL_VALUE_INT32, 8, nullptr},
       {"DCI::DISABLED", OVSL_VALUE_INT32, 1, nullptr},
       {"Status::CRITICAL", OVSL_VALUE_INT32, 4, nullptr},
       {"Status::TESTING", OVSL_VALUE_INT32, 8, nullptr},
       {"LinkLabelPosition::Object2", OVSL_VALUE_INT32, 2, nullptr},
       {"NodeState::MODBUSUnreachable", OVSL_VALUE_INT32, 0x800000, nullptr},
       {"ClusterState::Down", OVSL_VALUE_INT32, 0x10000, nullptr},
       {"BusinessServiceState::FAILED", OVSL_VALUE_INT32, 4, nullptr},
       {"DataSource::COMPUTED", OVSL_VALUE_INT32, 17, nullptr},
       {"EventOrigin::OPENTELEMETRY", OVSL_VALUE_INT32, 8, nullptr},
       {"HardwareComponentCategory::NETWORK_ADAPTER", OVSL_VALUE_INT32, 6, nullptr},
       {"InterfaceExpectedState::IGNORE", OVSL_VALUE_INT32, 2, nullptr},
       {"MapLinkStyle::DashDotDot", OVSL_VALUE_INT32, 5, nullptr},
       {"SensorDeviceClass::Smoke", OVSL_VALUE_INT32, 11, nullptr},
       {"SensorState::MODBUSUnreachable", OVSL_VALUE_INT32, 0x800000, nullptr},
       {"StatusColor::MINOR", OVSL_VALUE_STRING, 0, "rgb(231, 226, 0)"},
       {"StatusColor::UNKNOWN", OVSL_VALUE_STRING, 0, "rgb(0, 0, 128)"},
       {"DataCollection::NOT_SUPPORTED", OVSL_VALUE_GUID, 0, "6e3282cc-84c5-4f5b-b354-b08691d8404f"},
       {"DataCollection::ERROR", OVSL_VALUE_GUID, 0, "8c640b20-ee7d-4a5b-9e34-eebbf868302a"},
   };
   for (const Case &c : cases)
   {
      OVSL_CompilationDiagnostic diag;
      std::string source = std::string("return ") + c.constant + ";\n";
      std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(source.c_str(), new OVSL_ServerEnv(), &diag));
      // The VM is used right below, so a name that fails to compile ends the whole test and the
      // later rows are not tried.
      ASSERT_NE(vm, nullptr) << c.constant << ": " << Narrow(diag.errorText.cstr());
      ASSERT_TRUE(vm->run()) << c.constant;
      OVSL_Value *result = vm->getResult();
      EXPECT_EQ(result->getDataType(), c.type) << c.constant;
      if (c.text != nullptr)
         EXPECT_EQ(Narrow(result->getValueAsCString()), c.text) << c.constant;
      else
         EXPECT_EQ(result->getValueAsUInt64(), c.number) << c.constant;
   }
}

// Data collection tells a marker from a value by the GUID the constant holds.
TEST(ServerScriptConstants, MarkersAreTheOnesDataCollectionKnows)
{
   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM("return DataCollection::NO_SUCH_INSTANCE;\n", new OVSL_ServerEnv(), &diag));
   ASSERT_NE(vm, nullptr);
   ASSERT_TRUE(vm->run());
   // Going through the mapping ties the constant to the error code, so the test holds no copy of
   // the GUID.
   EXPECT_EQ(MapScriptErrorGuid(vm->getResult()->getValueAsGuid()), DCE_NO_SUCH_INSTANCE);
}

TEST(ServerScriptConstants, OtherNamesGoToTheLanguagesConstants)
{
   OVSL_ServerEnv *env = new OVSL_ServerEnv();
   OVSL_VM vm(env);
   struct Case
   {
      const char *name;
      bool known;
      int32_t value;
   };
   // Severity::NORMA and Severity::NORMAL1 are one character short of and beyond a real name,
   // which a comparison by prefix would accept. SeekOrigin::End shares its first letter with
   // Status and must still be found.
   const Case cases[] = {
       {"status::CRITICAL", false, 0},     {"Severity::NORMAL1", false, 0}, {"Severity::NORMA", false, 0},
       {"Status", false, 0},               {"S", false, 0},                 {"", false, 0},
       {"SeekOrigin::End", true, 2},       {"MacAddressNotation::COLON_SEPARATED", true, 1},
       {"Severity::NORMAL", true, 0},
   };
   for (const Case &c : cases)
   {
      OVSL_Value *value = env->getConstantValue(OVSL_Identifier(c.name), &vm);
      EXPECT_EQ(value != nullptr, c.known) << c.name;
      // Null is the right answer for the unknown names, and for a known one the line above has
      // already recorded the failure.
      if (value == nullptr)
         continue;
      EXPECT_EQ(value->getValueAsInt32(), c.value) << c.name;
      // No script run takes this value over, so the test hands it back to the VM it was made for.
      vm.releaseValue(value);
   }
}
