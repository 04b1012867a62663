// The compiled MIB file: every field survives every flag combination, a save replaces the file
// and leaves no temporary, and missing, truncated, changed, forged or malformed files are refused.
#include "../mib-file-format.h"
#include "ovsnmp-codes.h"
#include "ovsnmp-mib.h"
#include "ovunicode.h"
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <stdlib.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Gives each test a scratch directory of its own, so that a test can compare the directory's whole
// content with what a save should leave. The static helpers take wide paths made by path() and
// narrow them again for the standard streams.
class MibFileTest : public ::testing::Test
{
protected:
   // Has no trailing slash; path() and TearDown add it.
   std::string m_dir;

   void SetUp() override
   {
      // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
      // and not a pointer to a literal.
      char pattern[] = "/tmp/mib-file-test.XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      m_dir = pattern;
   }
   void TearDown() override
   {
      // rmdir removes only an empty directory, so the files have to go first. The tests create no
      // subdirectories, so one flat pass is enough.
      DIR *dir = opendir(m_dir.c_str());
      while (struct dirent *entry = readdir(dir))
      {
         if (entry->d_name[0] != '.')
            unlink((m_dir + "/" + entry->d_name).c_str());
      }
      closedir(dir);
      rmdir(m_dir.c_str());
   }

   // Widens byte by byte, which is right only while the names are plain ASCII.
   std::wstring path(const char *name) const
   {
      std::string narrow = m_dir + "/" + name;
      return std::wstring(narrow.begin(), narrow.end());
   }
   // readdir gives names in no fixed order. The callers expect one name or none, so the result is
   // not sorted; a test that expects more should sort it first.
   std::vector<std::string> entries() const
   {
      std::vector<std::string> names;
      DIR *dir = opendir(m_dir.c_str());
      while (struct dirent *entry = readdir(dir))
      {
         if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
      }
      closedir(dir);
      return names;
   }
   static Bytes readFile(const std::wstring &file)
   {
      std::ifstream in(std::string(file.begin(), file.end()), std::ios::binary);
      return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
   }
   // Truncation lets a test reuse one name for many variants without old bytes staying at the end.
   // The stream closes on return, so the data is written out before load() opens the file.
   static void writeFile(const std::wstring &file, const Bytes &bytes)
   {
      std::ofstream out(std::string(file.begin(), file.end()), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
   }
   // Returns the loader's code and also checks its contract: a tree comes back exactly when the
   // code is 0. The tree is freed here, so this suits tests that care only about acceptance.
   static uint32_t load(const std::wstring &file)
   {
      SNMP_MIBObject *root = nullptr;
      uint32_t rc = SnmpLoadMIBTree(file.c_str(), &root);
      EXPECT_EQ(rc == 0, root != nullptr);
      delete root;
      return rc;
   }
};

// Every field in use: null and empty texts, a negative (unresolved) type,
// non-ASCII text, a chain at the deepest allowed depth and a wide node.
std::unique_ptr<SNMP_MIBObject> RichTree()
{
   // Only the root is held by a smart pointer. The other nodes are handed to addChild and must not
   // be deleted here.
   auto root = std::make_unique<SNMP_MIBObject>();
   auto *iso = new SNMP_MIBObject(1, L"iso");
   root->addChild(iso);
   iso->addChild(new SNMP_MIBObject(3, L"org", MIB_TYPE_OTHER, MIB_STATUS_NONE, MIB_ACCESS_NONE, L"", nullptr, nullptr, nullptr, nullptr));
   // The identifier is the largest 32-bit value, so a reader or writer that narrows or
   // sign-extends it shows up in the comparison.
   iso->addChild(new SNMP_MIBObject(0xFFFFFFFF, L"r\u00e9seau \u65e5\u672c", -1, MIB_STATUS_CURRENT, MIB_ACCESS_CREATE,
                                    L"Line one\nline two \"quoted\"", L"DisplayString", L"255a", L"ifIndex, ipAddr", L"up(1), down(2)"));

   auto *wide = new SNMP_MIBObject(2, L"wide");
   root->addChild(wide);
   // Identifiers run from 0 to 34993 in steps of 7, with null names. The same short texts repeated
   // 5000 times are also what lets the compression test expect a file under a quarter of the plain
   // size.
   for (uint32_t i = 0; i < 5000; i++)
      wide->addChild(new SNMP_MIBObject(i * 7, nullptr, MIB_TYPE_INTEGER, MIB_STATUS_MANDATORY, MIB_ACCESS_READONLY, L"desc", nullptr,
                                        L"d-2", nullptr, nullptr));

   SNMP_MIBObject *node = root.get();
   // The chain starts at identifier 9 because 1 and 2 are taken under the root, and goes on with
   // 1. It puts exactly MIB_MAX_TREE_DEPTH nodes below the root; SaveFailuresLeaveNothing finds it
   // by that 9 and adds one more.
   for (int depth = 1; depth <= MIB_MAX_TREE_DEPTH; depth++)
   {
      auto *child = new SNMP_MIBObject(depth == 1 ? 9 : 1, L"deep");
      node->addChild(child);
      node = child;
   }
   return root;
}

// Null and empty are different values: a text saved as null must not come back as an empty string,
// nor the other way round.
void ExpectSameText(const wchar_t *expected, const wchar_t *actual)
{
   if (expected == nullptr)
      EXPECT_EQ(actual, nullptr);
   else
      EXPECT_STREQ(actual, expected);
}

// Compares a node's own fields, then walks both child lists in step and recurses, so a difference
// in child order fails as well. When descriptions were stripped at saving, the loaded ones must be
// null, not empty.
void ExpectSameTree(const SNMP_MIBObject *expected, const SNMP_MIBObject *actual, bool withDescriptions)
{
   ASSERT_NE(actual, nullptr);
   EXPECT_EQ(actual->getObjectId(), expected->getObjectId());
   ExpectSameText(expected->getName(), actual->getName());
   EXPECT_EQ(actual->getType(), expected->getType());
   EXPECT_EQ(actual->getStatus(), expected->getStatus());
   EXPECT_EQ(actual->getAccess(), expected->getAccess());
   ExpectSameText(withDescriptions ? expected->getDescription() : nullptr, actual->getDescription());
   ExpectSameText(expected->getTextualConvention(), actual->getTextualConvention());
   ExpectSameText(expected->getDisplayHint(), actual->getDisplayHint());
   ExpectSameText(expected->getIndex(), actual->getIndex());
   ExpectSameText(expected->getNamedValues(), actual->getNamedValues());
   const SNMP_MIBObject *a = actual->getFirstChild();
   for (const SNMP_MIBObject *e = expected->getFirstChild(); e != nullptr; e = e->getNext(), a = a->getNext())
   {
      ExpectSameTree(e, a, withDescriptions);
      // A fatal assertion returns only from the call it is in. If the loaded tree has too few
      // children, a is null and the nested call fails on it; without this return the loop step
      // would then call getNext() through that null pointer.
      if (::testing::Test::HasFatalFailure())
         return;
   }
   // The loop ends with the expected children, so anything left in a is a surplus child.
   EXPECT_EQ(a, nullptr);
}

// Uses EXPECT and not ASSERT because the fatal form can only be used in functions returning void.
// After a failed save the test is marked failed, but the caller still gets whatever bytes could be
// read.
Bytes SavedFile(const SNMP_MIBObject *root, uint32_t flags, const std::wstring &file)
{
   EXPECT_EQ(SnmpSaveMIBTree(file.c_str(), root, flags), 0u);
   std::ifstream in(std::string(file.begin(), file.end()), std::ios::binary);
   return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file whose header and checksum are right around arbitrary records, so
// that the record parser itself is what must refuse them.
Bytes FileWithRecords(const Bytes &records)
{
   // Both size fields get the same number because flags are 0: the records are stored as they are,
   // so the stored and the unpacked size agree.
   MIBFileHeader header = {MIB_FILE_VERSION, 0, 1700000000, static_cast<uint32_t>(records.size()),
                           static_cast<uint32_t>(records.size()), 0};
   Bytes file(MIB_FILE_HEADER_SIZE);
   // The header is encoded twice because the checksum is computed over the encoded header as well
   // as the records. The first pass, with crc 0, supplies those bytes and the second stores the
   // result.
   EncodeMIBFileHeader(header, file.data());
   header.crc = MIBFileChecksum(file.data(), records.data(), records.size());
   EncodeMIBFileHeader(header, file.data());
   file.insert(file.end(), records.begin(), records.end());
   return file;
}

// Plain node record: id, type 0, status, access, six null texts, child count.
void AppendNodeRecord(Bytes *records, uint8_t id, uint8_t childCount)
{
   // Numbers are stored seven bits to a byte, with the high bit meaning that more follows. A
   // single byte therefore works only for an id and a childCount below 0x80.
   Bytes node = {id, 0, 0, 0, 0, 0, 0, 0, 0, 0, childCount};
   records->insert(records->end(), node.begin(), node.end());
}
} // namespace

TEST_F(MibFileTest, RoundTripKeepsEveryFieldUnderAllFlagCombinations)
{
   auto tree = RichTree();
   // One file name serves the four combinations, so each save after the first also overwrites a
   // file written with other flags.
   for (uint32_t flags : {0u, (uint32_t)SMT_COMPRESS_DATA, (uint32_t)SMT_SKIP_DESCRIPTIONS, (uint32_t)(SMT_COMPRESS_DATA | SMT_SKIP_DESCRIPTIONS)})
   {
      SCOPED_TRACE(flags);
      std::wstring file = path("tree.cmib");
      ASSERT_EQ(SnmpSaveMIBTree(file.c_str(), tree.get(), flags), 0u);
      SNMP_MIBObject *loaded = nullptr;
      ASSERT_EQ(SnmpLoadMIBTree(file.c_str(), &loaded), 0u);
      // Takes ownership before the comparison, so the tree is freed even when an assertion leaves
      // the test early.
      std::unique_ptr<SNMP_MIBObject> owner(loaded);
      ExpectSameTree(tree.get(), loaded, (flags & SMT_SKIP_DESCRIPTIONS) == 0);
   }
}

TEST_F(MibFileTest, CompressionAndStrippingMakeSmallerFiles)
{
   auto tree = RichTree();
   size_t plain = SavedFile(tree.get(), 0, path("a")).size();
   size_t compressed = SavedFile(tree.get(), SMT_COMPRESS_DATA, path("b")).size();
   size_t stripped = SavedFile(tree.get(), SMT_SKIP_DESCRIPTIONS, path("c")).size();
   EXPECT_LT(compressed, plain / 4);
   EXPECT_LT(stripped, plain);
}

TEST_F(MibFileTest, TimestampIsTheBuildTime)
{
   // A bare root is enough, since only the header's time is read back. Both bounds are inclusive
   // because time() counts whole seconds and the save can finish within the second it began.
   SNMP_MIBObject root;
   time_t before = time(nullptr);
   ASSERT_EQ(SnmpSaveMIBTree(path("t.cmib").c_str(), &root, SMT_COMPRESS_DATA), 0u);
   time_t after = time(nullptr);
   uint32_t timestamp = 0;
   ASSERT_EQ(SnmpGetMIBTreeTimestamp(path("t.cmib").c_str(), &timestamp), 0u);
   EXPECT_GE(timestamp, static_cast<uint32_t>(before));
   EXPECT_LE(timestamp, static_cast<uint32_t>(after));
}

TEST_F(MibFileTest, SaveReplacesTheFileAndLeavesNoTemporaryBehind)
{
   // The old content is no valid MIB file, so a successful load proves that it was replaced.
   // Comparing the whole directory listing then shows that no second file was left beside it.
   writeFile(path("r.cmib"), Bytes{'o', 'l', 'd'});
   auto tree = RichTree();
   ASSERT_EQ(SnmpSaveMIBTree(path("r.cmib").c_str(), tree.get(), SMT_COMPRESS_DATA), 0u);
   EXPECT_EQ(load(path("r.cmib")), 0u);
   EXPECT_EQ(entries(), std::vector<std::string>{"r.cmib"});
}

TEST_F(MibFileTest, SaveFailuresLeaveNothing)
{
   auto tree = RichTree();
   // The parent directory does not exist, so this is an I/O failure. A tree that is too deep is
   // the caller's error and gives SNMP_ERR_PARAM instead.
   EXPECT_EQ(SnmpSaveMIBTree(path("no-dir/x.cmib").c_str(), tree.get(), 0), (uint32_t)SNMP_ERR_FILE_IO);

   // One level past what any loader accepts.
   const uint32_t deepChain = 9;
   SNMP_MIBObject *deepest = SnmpFindMIBObjectByOID(tree.get(), &deepChain, 1);
   // Follows first children down to the end of the chain, which is already at the depth limit, so
   // a single added node goes past it.
   while (deepest->hasChildren())
      deepest = deepest->getFirstChild();
   deepest->addChild(new SNMP_MIBObject(1, L"too deep"));
   EXPECT_EQ(SnmpSaveMIBTree(path("deep.cmib").c_str(), tree.get(), 0), (uint32_t)SNMP_ERR_PARAM);
   EXPECT_TRUE(entries().empty());
}

TEST_F(MibFileTest, MissingFileIsFileNotFound)
{
   // A missing file gives the I/O code, distinct from the SNMP_ERR_BAD_FILE given for a file that
   // exists but is not acceptable, from both entry points.
   uint32_t timestamp;
   EXPECT_EQ(load(path("absent.cmib")), SNMP_ERR_FILE_IO);
   EXPECT_EQ(SnmpGetMIBTreeTimestamp(path("absent.cmib").c_str(), &timestamp), SNMP_ERR_FILE_IO);
}

TEST_F(MibFileTest, TruncatedFilesAreRefused)
{
   auto tree = RichTree();
   for (uint32_t flags : {0u, (uint32_t)SMT_COMPRESS_DATA})
   {
      Bytes good = SavedFile(tree.get(), flags, path("good.cmib"));
      // Trying each length of a large file would be slow. The first 64 lengths are all tried,
      // since the header stands at the front, and the rest are sampled in about 300 steps: a
      // 30000-byte file gives a step of 101. The loop stops short of the full size, which would
      // load.
      size_t step = good.size() / 300 + 1;
      for (size_t size = 0; size < good.size(); size += (size < 64 ? 1 : step))
      {
         writeFile(path("cut.cmib"), Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(size)));
         ASSERT_EQ(load(path("cut.cmib")), SNMP_ERR_BAD_FILE) << "flags " << flags << " size " << size;
      }
   }
}

TEST_F(MibFileTest, AnyChangedByteIsRefused)
{
   // The tree is kept tiny so that each byte of the file can be changed in turn, in both the plain
   // and the compressed form.
   SNMP_MIBObject root;
   root.addChild(new SNMP_MIBObject(1, L"iso", MIB_TYPE_OTHER, MIB_STATUS_CURRENT, MIB_ACCESS_NONE, L"the root of it all", nullptr,
                                    L"255a", nullptr, nullptr));
   for (uint32_t flags : {0u, (uint32_t)SMT_COMPRESS_DATA})
   {
      Bytes good = SavedFile(&root, flags, path("good.cmib"));
      for (size_t i = 0; i < good.size(); i++)
      {
         Bytes bad = good;
         // XOR with a nonzero constant always gives a different byte, so no round tests an
         // unchanged file by accident.
         bad[i] ^= 0x5A;
         writeFile(path("bad.cmib"), bad);
         ASSERT_EQ(load(path("bad.cmib")), SNMP_ERR_BAD_FILE) << "flags " << flags << " byte " << i;
      }
      // The original bytes are intact here, so what must be noticed is that the file is longer
      // than its content accounts for.
      Bytes longer = good;
      longer.push_back(0);
      writeFile(path("bad.cmib"), longer);
      EXPECT_EQ(load(path("bad.cmib")), SNMP_ERR_BAD_FILE);
   }
}

TEST_F(MibFileTest, ForgedHeadersAreRefused)
{
   SNMP_MIBObject root;
   Bytes good = SavedFile(&root, SMT_COMPRESS_DATA, path("good.cmib"));
   // Each entry overwrites bytes at a fixed header offset, so the offsets must follow any change
   // to the header layout. The stored checksum is not recomputed: the cases show that the file is
   // refused, not which check refused it.
   struct Forgery
   {
      const char *what;
      size_t offset;
      Bytes bytes;
   } forgeries[] = {
      {"magic", 0, {'X'}},
      {"newer version", 4, {MIB_FILE_VERSION + 1}},
      {"older version", 4, {0}},
      {"unknown flag", 5, {0x80}},
      {"huge payload", 12, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"huge records", 16, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"records beyond any compression", 16, {0x00, 0x00, 0x10, 0x00}},
   };
   for (const Forgery &f : forgeries)
   {
      Bytes bad = good;
      std::copy(f.bytes.begin(), f.bytes.end(), bad.begin() + static_cast<ptrdiff_t>(f.offset));
      writeFile(path("bad.cmib"), bad);
      uint32_t timestamp;
      EXPECT_EQ(load(path("bad.cmib")), SNMP_ERR_BAD_FILE) << f.what;
      // Reading only the timestamp must refuse the same headers, so it cannot simply pick the
      // field out of the file.
      EXPECT_EQ(SnmpGetMIBTreeTimestamp(path("bad.cmib").c_str(), &timestamp), SNMP_ERR_BAD_FILE) << f.what;
   }
}

TEST_F(MibFileTest, RecordsWithValidChecksumButBadStructureAreRefused)
{
   // Each record announces one child, so the records form a single chain. This one has
   // MIB_MAX_TREE_DEPTH + 2 records, the root and one level too many, and ends with a childless
   // node so that depth is its only fault.
   Bytes tooDeep;
   for (int i = 0; i <= MIB_MAX_TREE_DEPTH + 1; i++)
      AppendNodeRecord(&tooDeep, 1, i <= MIB_MAX_TREE_DEPTH ? 1 : 0);

   // One record fewer than above: the root plus MIB_MAX_TREE_DEPTH levels. It must load, which
   // fixes the limit from both sides.
   Bytes deepestAllowed;
   for (int i = 0; i <= MIB_MAX_TREE_DEPTH; i++)
      AppendNodeRecord(&deepestAllowed, 1, i < MIB_MAX_TREE_DEPTH ? 1 : 0);

   // The last five bytes of the first record encode a child count of 0xFFFFFFFF, yet only one
   // child follows. The count has to be checked against the data at hand and not simply believed.
   Bytes hugeChildCount = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
   AppendNodeRecord(&hugeChildCount, 1, 0);

   // The name's length field encodes 0xFFFFFFFF with a single byte of text behind it, so adding it
   // to a position in 32 bits could wrap around.
   Bytes hugeText = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'};
   // Five groups of seven bits already cover 32 bits, so a sixth byte in the identifier is too
   // many. The ten zeros after it complete an otherwise good record.
   Bytes overlongVarint = {0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
   Bytes trailing;
   AppendNodeRecord(&trailing, 0, 0);
   trailing.push_back(0);
   // A text's length is stored plus one, which leaves 0 to mean null: the 3 here announces the two
   // bytes 0xFF 0xFE. The rest is five null texts and a child count of 0.
   Bytes invalidUtf8 = {0, 0, 0, 0, 3, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0};

   struct Case
   {
      const char *what;
      Bytes records;
      int expected;
   } cases[] = {
      {"deeper than allowed", tooDeep, SNMP_ERR_BAD_FILE},
      {"deepest allowed", deepestAllowed, 0},
      {"child count beyond the data", hugeChildCount, SNMP_ERR_BAD_FILE},
      {"text beyond the data", hugeText, SNMP_ERR_BAD_FILE},
      {"overlong varint", overlongVarint, SNMP_ERR_BAD_FILE},
      {"bytes after the tree", trailing, SNMP_ERR_BAD_FILE},
      {"empty", {}, SNMP_ERR_BAD_FILE},
      {"invalid UTF-8 name is replaced, not refused", invalidUtf8, 0},
   };
   for (const Case &c : cases)
   {
      writeFile(path("forged.cmib"), FileWithRecords(c.records));
      EXPECT_EQ(load(path("forged.cmib")), static_cast<uint32_t>(c.expected)) << c.what;
   }
}

TEST_F(MibFileTest, DirectoryInPlaceOfFileIsRefused)
{
   // The path exists, so the answer is the bad-file code and not the I/O code given for a missing
   // file.
   std::string narrow = m_dir;
   EXPECT_EQ(load(std::wstring(narrow.begin(), narrow.end())), SNMP_ERR_BAD_FILE);
}
