// The start of data exports: the export folder is made (readable by the
// server's user only) and the files earlier runs left under the exports'
// own names are removed, whatever their age, while other files stay.
#include <ovcore-dc-services-export.h>
#include <ovcore-dc-services.h>
#include <ovcore-kernel-config.h>

#include <ovstring.h>
#include <ovtext.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

TEST(DataExportFolder, StartMakesTheFolderAndRemovesOnlyFilesOfEarlierExports)
{
   fs::path data = fs::path(testing::TempDir()) / ("ov-export-" + std::to_string(getpid()));
   fs::remove_all(data);
   fs::create_directories(data);
   wcslcpy(g_orvanedDataDir, data.wstring().c_str(), MAX_PATH);
   EXPECT_EQ(std::wstring(GetDataExportDirectory().cstr()), (data / "export").wstring());

   InitDataExport();
   ASSERT_TRUE(fs::is_directory(data / "export")) << "a missing folder is made";
   EXPECT_EQ(fs::status(data / "export").permissions() & fs::perms::all, fs::perms::owner_all);

   for (const char *name : {"export-17.zip", "export-17-mapping.csv", "export-9.csv", "Export-3.zip", "notes.txt", "my-export-1.zip"})
      std::ofstream(data / "export" / name) << "left over";
   fs::last_write_time(data / "export" / "export-9.csv", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
   InitDataExport();
   std::set<std::string> left;
   for (const auto &entry : fs::directory_iterator(data / "export"))
      left.insert(entry.path().filename().string());
   EXPECT_EQ(left, (std::set<std::string>{"Export-3.zip", "notes.txt", "my-export-1.zip"}));
   fs::remove_all(data);
   g_orvanedDataDir[0] = 0;
}
