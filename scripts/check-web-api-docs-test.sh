#!/usr/bin/env bash
# The web API docs check against a small module of its own: a handler that
# reads its body through helpers (one by a list of names) and its query
# directly passes when the document names exactly those members and the
# server's result texts; a member read but undocumented, one documented but
# not read, a route the table does not serve and a result text that is not
# the server's each fail.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/check-fixture-lib.sh"
fixture="web API docs check fixture"
check="$here/check-web-api-docs.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p modules/restapi docs libs/base/include
cat > libs/base/include/ovrcc.h <<'CPP'
#define RCC_SUCCESS 0
#define RCC_ACCESS_DENIED 2
#define RCC_NO_ACCESS RCC_ACCESS_DENIED
CPP
cat > libs/base/rcc-texts.cpp <<'CPP'
constexpr RccTextRow s_rccTexts[] = {
   {RCC_SUCCESS, L"Success"},
   {RCC_NO_ACCESS, L"Access denied"},
};
CPP
cat > modules/restapi/route-table.cpp <<'CPP'
const RestApiRoute g_restApiRoutes[] = {
   {"v1/things", nullptr, H_ThingList, nullptr, H_ThingCreate, nullptr, nullptr, false},
};
CPP
cat > modules/restapi/things.cpp <<'CPP'
namespace
{
// A member read through a helper that takes the document as a parameter.
String ThingLabel(json_t *thing, const char *member)
{
   return GetJsonText(thing, member);
}

const char *const FLAG_MEMBERS[] = {"shiny", "heavy"};

bool HasFlags(json_t *thing)
{
   for (const char *member : FLAG_MEMBERS)
   {
      if (json_object_get(thing, member) != nullptr)
         return true;
   }
   return false;
}

void ReadParts(json_t *parts, Thing *thing)
{
   size_t index;
   json_t *part;
   json_array_foreach(parts, index, part)
      thing->add(GetJsonInteger(part, "weight"));
}
} // namespace

int H_ThingList(Context *context)
{
   json_t *unrelated = json_object();
   json_object_get(unrelated, "notARequestMember");
   return List(context->getQueryParameterAsBoolean("all", false));
}

int H_ThingCreate(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_ThingCreate");
   Thing thing(ThingLabel(request, "name"));
   ReadParts(json_object_get(request, "parts"), &thing);
   thing.flagged = HasFlags(request);
   return 201;
}
CPP
write_doc() { # <extra line of the POST body table> <extra heading>
  cat > docs/web-api.md <<MD
# The web API
#### GET \`v1/things\`

| Query parameter | Type | Meaning | Default |
|---|---|---|---|
| \`all\` | boolean | list every thing | false |

#### POST \`v1/things\`

| Body member | Type | Meaning | Default |
|---|---|---|---|
| \`heavy\` | boolean | heavy | false |
| \`name\` | string | the name | required |
| \`parts\` | array | the parts | empty |
| \`shiny\` | boolean | shiny | false |
| \`weight\` | integer | in each part: its weight | 0 |
$1

## Result codes

| Code | Text |
|---|---|
| 0 | Success |
| 2 | Access denied |

$2
MD
}


write_doc "" ""
expect 0 "" "docs equal to the handlers"
write_doc "| \`colour\` | string | gone | none |" ""
expect 1 'documents the body member "colour" of POST v1/things, which its handler does not read' "a member no longer read"
sed -i '/`weight`/d' docs/web-api.md
expect 1 'POST v1/things reads the body member "weight"' "a nested member left out"
write_doc "" "#### PUT \`v1/things\`"
expect 1 "documents PUT v1/things, which the route table does not serve" "a route not served"
sed -i '/`shiny`/d' docs/web-api.md
expect 1 'POST v1/things reads the body member "shiny"' "a member of a list of names left out"
write_doc "" ""
sed -i 's/^| 2 | Access denied |/| 2 | No access |/' docs/web-api.md
expect 1 'gives result code 2 as "No access"; the server says "Access denied"' "a result text that is not the server's"
sed -i 's/"all", false/"everything", false/' modules/restapi/things.cpp
write_doc "" ""
expect 1 'GET v1/things reads the query parameter "everything"' "a renamed query parameter"
echo "Web API docs check fixture: passed"
