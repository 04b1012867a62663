// The creation routines of scripts' create methods for the plant objects of
// this folder: racks, rooms and power domains from a name and options.
#include "ovcore-business-powerdomain.h"
#include "ovcore-business-rack.h"
#include "ovcore-business-room.h"
#include "ovcore-script-objects-create.h"

// name, [height], [width], [depth]: one not given is 0, which the rack takes as its default.
template <>
int CreateObjectFromScript<Rack>(const std::shared_ptr<NetObj> &parent, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int error = NameAndWholeNumberArguments(argc, argv, 4);
   if (error != OVSL_ERR_SUCCESS)
      return error;

   int sizes[3] = {0, 0, 0};
   for (int i = 1; i < argc; i++)
      sizes[i - 1] = argv[i]->getValueAsInt32();
   return InsertObjectCreatedByScript(parent, std::make_shared<Rack>(argv[0]->getValueAsCString(), sizes[0], sizes[1], sizes[2]), result,
                                      vm);
}

// name, ["roomType"], ["width"], ["depth"], ["height"]
template <>
int CreateObjectFromScript<Room>(const std::shared_ptr<NetObj> &parent, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int error = NameAndWholeNumberArguments(argc, argv, 5);
   if (error != OVSL_ERR_SUCCESS)
      return error;

   static const char *const members[] = {"roomType", "width", "depth", "height"};
   json_t *properties = IntegerMembersFromScript(argc, argv, members);
   auto room = std::make_shared<Room>(argv[0]->getValueAsCString(), properties);
   json_decref(properties);
   return InsertObjectCreatedByScript(parent, room, result, vm);
}

// name, ["domainType"], ["feedTag"], ["ratedPower"]; the feed tag is checked
// before the type, so a bad type behind a good tag is what a script hears of.
template <>
int CreateObjectFromScript<PowerDomain>(const std::shared_ptr<NetObj> &parent, int argc, OVSL_Value **argv, OVSL_Value **result,
                                        OVSL_VM *vm)
{
   int error = CreationArgumentCount(argc, 1, 4);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!argv[0]->isString() || ((argc >= 3) && !argv[2]->isString()))
      return OVSL_ERR_NOT_STRING;
   if (((argc >= 2) && !argv[1]->isInteger()) || ((argc == 4) && !argv[3]->isInteger()))
      return OVSL_ERR_NOT_INTEGER;

   json_t *properties = json_object();
   if (argc >= 2)
      SetIntegerMemberFromScript(properties, "domainType", argv[1]);
   if (argc >= 3)
      json_object_set_new(properties, "feedTag", json_string(argv[2]->getValueAsMBString()));
   if (argc == 4)
      SetIntegerMemberFromScript(properties, "ratedPower", argv[3]);
   auto domain = std::make_shared<PowerDomain>(argv[0]->getValueAsCString(), properties);
   json_decref(properties);
   return InsertObjectCreatedByScript(parent, domain, result, vm);
}
