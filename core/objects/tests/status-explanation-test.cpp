// Status explanations: what each source contributes and which decides, a single threshold shown as
// four, no thresholds without counted children, and an unmanaged object.
#include "status-test-object.h"

#include <ovcore-kernel-modules.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <string>

namespace
{
// Compact text of a JSON value, members in their order.
std::string Dump(json_t *json)
{
   // The text is allocated by jansson and freed here. The function also takes over the caller's
   // reference to the value and releases it, so a borrowed value needs a reference of its own
   // first.
   char *text = json_dumps(json, JSON_COMPACT | JSON_PRESERVE_ORDER);
   std::string result(text);
   free(text);
   json_decref(json);
   return result;
}

// Parsing the expected text and printing it the same way removes its line breaks and indentation.
// The order of members is kept on both sides, so it is compared as well.
std::string Normalised(const char *text)
{
   json_error_t error;
   json_t *json = json_loads(text, 0, &error);
   EXPECT_NE(json, nullptr) << error.text;
   return Dump(json);
}

class StatusExplanation : public ::testing::Test
{
 protected:
   // The module list is global, and modules left in it would add their contributions to the
   // explanations of later tests.
   void TearDown() override { g_moduleList.clear(); }

   // The propagation is set before the child is linked under the common parent; arguments that a
   // method does not use stay zero.
   std::shared_ptr<StatusObject> addChild(uint32_t id, const wchar_t *name, int status, int method, int arg1 = 0, int arg2 = 0,
                                          int arg3 = 0, int arg4 = 0)
   {
      auto child = MakeStatusObject(id, name, status);
      child->setStatusPropagation(method, arg1, arg2, arg3, arg4);
      NetObj::linkObjects(racks, child);
      return child;
   }

   std::shared_ptr<StatusObject> racks = MakeStatusObject(10, L"racks");
};

// Five children are counted. Minor or worse are three of them, 60%, which reaches the 60 for
// minor; one critical is 20%, below both 40 and 30. So the children give minor, and the additional
// major status outweighs that and the module's warning.
TEST_F(StatusExplanation, TellsWhatEachSourceContributesAndWhichDecides)
{
   OVMODULE doors{};
   wcscpy(doors.name, L"DOORS");
   doors.pfCalculateObjectStatus = [](NetObj *) { return STATUS_WARNING; };
   g_moduleList.add(doors);
   OVMODULE silent{};
   wcscpy(silent.name, L"SILENT");
   // A module that answers unknown contributes nothing and does not appear in the list of modules.
   silent.pfCalculateObjectStatus = [](NetObj *) { return STATUS_UNKNOWN; };
   g_moduleList.add(silent);

   racks->setStatusCalculation(CALC_MULTIPLE_THRESHOLDS, 80, 60, 40, 30);
   racks->additionalStatus = STATUS_MAJOR;
   racks->additionalExplanation = L"door open";
   // Critical takes the fourth element of the translation, 2, and so arrives as minor.
   addChild(11, L"web", STATUS_CRITICAL, PROPAGATE_TRANSLATED, 1, 1, 2, 2);
   addChild(12, L"db", STATUS_MAJOR, PROPAGATE_RELATIVE, -1);
   addChild(13, L"mail", STATUS_NORMAL, PROPAGATE_DEFAULT);
   // An unmanaged child is neither listed nor counted in the total.
   addChild(14, L"lab", STATUS_UNMANAGED, PROPAGATE_UNCHANGED);
   addChild(15, L"old", STATUS_WARNING, PROPAGATE_FIXED, STATUS_CRITICAL);
   // Minor takes the second element, 0, so this child arrives as normal and is no contributor, but
   // it still counts in the total. The numbers 9 and -1 name no status and are shown as Unknown.
   addChild(16, L"ups", STATUS_MINOR, PROPAGATE_TRANSLATED, 9, 0, 6, -1);
   // With an unknown propagation method the child's status becomes unknown, which leaves it out of
   // the list even though the child itself is normal.
   addChild(17, L"probe", STATUS_NORMAL, 9);
   racks->calculateCompoundStatus(false);

   EXPECT_EQ(Dump(racks->buildStatusExplanation()), Normalised(R"json({
      "objectId": 10, "objectName": "racks", "status": 3, "statusText": "Major",
      "algorithm": "Multiple Thresholds",
      "children": [
         {"objectId": 11, "name": "web", "status": 4, "statusText": "Critical", "propagatedStatus": 2, "propagatedStatusText": "Minor",
          "propagation": "Translated (Warning/Warning/Minor/Minor)", "contributor": true},
         {"objectId": 12, "name": "db", "status": 3, "statusText": "Major", "propagatedStatus": 2, "propagatedStatusText": "Minor",
          "propagation": "Relative (shift -1)", "contributor": true},
         {"objectId": 13, "name": "mail", "status": 0, "statusText": "Normal", "propagatedStatus": 0, "propagatedStatusText": "Normal",
          "propagation": "Default", "contributor": false},
         {"objectId": 15, "name": "old", "status": 1, "statusText": "Warning", "propagatedStatus": 4, "propagatedStatusText": "Critical",
          "propagation": "Fixed to Critical", "contributor": true},
         {"objectId": 16, "name": "ups", "status": 2, "statusText": "Minor", "propagatedStatus": 0, "propagatedStatusText": "Normal",
          "propagation": "Translated (Unknown/Normal/Unmanaged/Unknown)", "contributor": false}
      ],
      "thresholdInfo": {"totalChildren": 5, "thresholds": [
         {"severity": "Warning", "threshold": 80, "count": 3, "percentage": 60},
         {"severity": "Minor", "threshold": 60, "count": 3, "percentage": 60},
         {"severity": "Major", "threshold": 40, "count": 1, "percentage": 20},
         {"severity": "Critical", "threshold": 30, "count": 1, "percentage": 20}]},
      "statusFromChildren": 2, "statusFromChildrenText": "Minor",
      "alarmSeverity": 5, "alarmSeverityText": "Unknown",
      "additionalStatus": 3, "additionalStatusText": "Major", "additionalExplanation": "door open",
      "modules": [{"name": "DOORS", "status": 1, "statusText": "Warning"}],
      "decidingFactor": "additional"})json"));
}

// The one threshold is repeated for all four severities. A major child counts for warning, minor
// and major, 100% each, and not for critical.
TEST_F(StatusExplanation, SingleThresholdShowsFourEqualThresholdsAndNoThresholdsWithoutCountedChildren)
{
   racks->setStatusCalculation(CALC_SINGLE_THRESHOLD, 70, 0, 0, 0);
   addChild(11, L"web", STATUS_MAJOR, PROPAGATE_UNCHANGED);
   json_t *explanation = racks->buildStatusExplanation();
   EXPECT_STREQ(json_string_value(json_object_get(explanation, "algorithm")), "Single Threshold");
   // The member is borrowed from the explanation and Dump releases a reference, so one is added
   // first; the explanation is still read below and released after that.
   EXPECT_EQ(Dump(json_incref(json_object_get(explanation, "thresholdInfo"))), Normalised(R"json({"totalChildren": 1, "thresholds": [
         {"severity": "Warning", "threshold": 70, "count": 1, "percentage": 100},
         {"severity": "Minor", "threshold": 70, "count": 1, "percentage": 100},
         {"severity": "Major", "threshold": 70, "count": 1, "percentage": 100},
         {"severity": "Critical", "threshold": 70, "count": 0, "percentage": 0}]})json"));
   EXPECT_STREQ(json_string_value(json_object_get(explanation, "decidingFactor")), "children");
   json_decref(explanation);

   // With no child to count there is no percentage to show, and the threshold member is missing
   // altogether. The deciding factor is still named, as "children".
   auto empty = MakeStatusObject(20, L"empty");
   empty->setStatusCalculation(CALC_SINGLE_THRESHOLD, 70, 0, 0, 0);
   EXPECT_EQ(Dump(empty->buildStatusExplanation()), Normalised(R"json({
      "objectId": 20, "objectName": "empty", "status": 5, "statusText": "Unknown", "algorithm": "Single Threshold", "children": [],
      "statusFromChildren": 5, "statusFromChildrenText": "Unknown", "alarmSeverity": 5, "alarmSeverityText": "Unknown",
      "additionalStatus": 5, "additionalStatusText": "Unknown", "modules": [], "decidingFactor": "children"})json"));
}

// The explanation ends with the unmanaged mark: algorithm, children and deciding factor are left
// out, even though a critical child is linked.
TEST_F(StatusExplanation, AnUnmanagedObjectExplainsOnlyThat)
{
   racks->setStatus(STATUS_UNMANAGED);
   addChild(11, L"web", STATUS_CRITICAL, PROPAGATE_UNCHANGED);
   EXPECT_EQ(Dump(racks->buildStatusExplanation()),
             Normalised(R"json({"objectId": 10, "objectName": "racks", "status": 6, "statusText": "Unmanaged", "unmanaged": true})json"));
}
}
