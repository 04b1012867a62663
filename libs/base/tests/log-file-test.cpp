// When the log file's rotation falls due: past the size limit, on a new day, or never when off.
#include <gtest/gtest.h>
#include "../log-internal.h"

#include <unistd.h>

// The clock is passed in as an argument, so a day's change is tested without waiting for it.
TEST(LogFile, RotationFallsDueBySizeOrByDay)
{
   char dir[] = "/tmp/ovlogfile-test-XXXXXX";
   ASSERT_NE(mkdtemp(dir), nullptr);
   std::string path = std::string(dir) + "/due.log";
   LogFile file;
   ASSERT_TRUE(file.open(path.c_str()));
   // Ten bytes against limits of 10 and 11: rotation falls due once the size reaches the limit,
   // not when it exceeds it.
   ASSERT_TRUE(file.write("0123456789", 10));

   time_t now = time(nullptr);
   RotationPolicy bySize;
   bySize.maxSize = 10;
   RotationPolicy bySizeLarger = bySize;
   bySizeLarger.maxSize = 11;
   RotationPolicy daily;
   daily.mode = OVLOG_ROTATION_DAILY;
   RotationPolicy disabled;
   disabled.mode = OVLOG_ROTATION_DISABLED;
   // The file is well past this limit, yet the disabled mode must win over both size and day.
   disabled.maxSize = 1;

   struct
   {
      const RotationPolicy &policy;
      time_t when;
      bool due;
   } cases[] = {
      {bySize, now, true},         {bySizeLarger, now, false}, {daily, now, false},
      {daily, now + 86400, true},  {disabled, now + 86400, false},
   };
   for (size_t i = 0; i < countof(cases); i++)
      EXPECT_EQ(file.rotationDue(cases[i].policy, cases[i].when), cases[i].due) << "case " << i;

   file.close();
   unlink(path.c_str());
   // Succeeds on an empty folder only, so the file has to be unlinked first.
   rmdir(dir);
}
