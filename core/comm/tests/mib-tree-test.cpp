// The MIB tree's tests: values formatted by the display hints of the loaded tree, a missing or
// damaged file keeps the old tree (a missing one logs how to make it), and readers always see one
// whole tree during reloads.
#include "log-capture.h"
#include "mib-test-folder.h"
#include "test-mib-tree.h"

#include <gtest/gtest.h>
#include <ovcore-comm-snmp.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

namespace
{
// The value 10.1.2.3 of testAddress.0 as an OCTET STRING.
std::unique_ptr<SNMP_Variable> TestAddressValue()
{
   auto variable = std::make_unique<SNMP_Variable>(L".1.3.6.1.4.1.57005.1.0");
   const BYTE octets[] = {10, 1, 2, 3};
   variable->setValueFromByteArray(ASN_OCTET_STRING, octets, sizeof(octets));
   return variable;
}

std::wstring Formatted(const SNMP_Variable *variable)
{
   wchar_t buffer[64];
   const wchar_t *text = FormatSNMPValue(variable, buffer, 64);
   return (text != nullptr) ? text : L"<null>";
}
} // namespace

TEST(MibTree, DisplayHintFormatsValuesOfTheLoadedTree)
{
   MibTestFolder folder;
   auto value = TestAddressValue();
   ASSERT_EQ(SNMP_ERR_SUCCESS, SaveTestMibTree(folder.treeFile().c_str(), L"1d.1d.1d.1d"));
   ASSERT_TRUE(LoadMIBTree());
   EXPECT_EQ(L"10.1.2.3", Formatted(value.get()));

   // An object the tree does not know keeps the printable form.
   SNMP_Variable other(L".1.3.6.1.2.1.1.5.0");
   other.setValueFromString(ASN_OCTET_STRING, L"router");
   EXPECT_EQ(L"router", Formatted(&other));

   wchar_t buffer[8];
   EXPECT_EQ(nullptr, FormatSNMPValue(nullptr, buffer, 8));
   EXPECT_EQ(nullptr, FormatSNMPValue(value.get(), nullptr, 8));
   EXPECT_EQ(nullptr, FormatSNMPValue(value.get(), buffer, 0));
}

TEST(MibTree, MissingOrDamagedFileKeepsTheOldTree)
{
   MibTestFolder folder;
   auto value = TestAddressValue();
   ASSERT_EQ(SNMP_ERR_SUCCESS, SaveTestMibTree(folder.treeFile().c_str(), L"1x:1x:1x:1x"));
   ASSERT_TRUE(LoadMIBTree());

   folder.removeTreeFile();
   {
      LogCapture log;
      EXPECT_TRUE(LoadMIBTree());
      std::wstring data(g_orvanedDataDir);
      EXPECT_TRUE(log.contains(L"To make it, put MIB modules into a \"mibs\" folder there, run \"")) << log.dump();
      EXPECT_TRUE(
          log.contains(L"\"-d\" \"" + data + L"/mibs\" \"-o\" \"" + data + L"/orvane.cmib\" and enter \"reload mib\" at the console"))
          << log.dump();
   }
   EXPECT_EQ(L"0a:01:02:03", Formatted(value.get()));

   std::ofstream(folder.treeFileA()) << "not a MIB tree";
   EXPECT_FALSE(LoadMIBTree());
   EXPECT_EQ(L"0a:01:02:03", Formatted(value.get()));
}

// Formats the value and looks its object up until done; counts the reads
// and the results that are not whole work of one of the two trees.
void ReadUntilDone(const std::atomic<bool> &done, std::atomic<int> &wrong, std::atomic<int> &reads)
{
   auto value = TestAddressValue();
   while (!done)
   {
      std::wstring text = Formatted(value.get());
      if (text != L"10.1.2.3" && text != L"0a:01:02:03")
         wrong++;
      SNMP_MIBObject *root = AcquireMIBTreeReadLock();
      if (root == nullptr || SnmpFindMIBObjectByOID(root, value->getName()) == nullptr)
         wrong++;
      if (root != nullptr)
         ReleaseMIBTreeReadLock();
      reads++;
   }
}

// Readers format all the time while the tree is replaced by one with
// another hint: every result is the whole work of one tree or the other.
TEST(MibTree, ReloadUnderConcurrentReaders)
{
   MibTestFolder folder;
   const wchar_t *hints[] = {L"1d.1d.1d.1d", L"1x:1x:1x:1x"};
   ASSERT_EQ(SNMP_ERR_SUCCESS, SaveTestMibTree(folder.treeFile().c_str(), hints[0]));
   ASSERT_TRUE(LoadMIBTree());

   std::atomic<bool> done{false};
   std::atomic<int> wrong{0}, reads{0};
   std::vector<std::thread> readers;
   for (int i = 0; i < 4; i++)
      readers.emplace_back(ReadUntilDone, std::cref(done), std::ref(wrong), std::ref(reads));
   for (int i = 1; i <= 200; i++)
   {
      ASSERT_EQ(SNMP_ERR_SUCCESS, SaveTestMibTree(folder.treeFile().c_str(), hints[i % 2]));
      ASSERT_TRUE(LoadMIBTree());
   }
   done = true;
   for (auto &reader : readers)
      reader.join();
   EXPECT_EQ(0, wrong.load());
   EXPECT_GT(reads.load(), 0);
   EXPECT_EQ(L"10.1.2.3", Formatted(TestAddressValue().get()));
}
