/*
 * Builds JSON texts by joining fixed fragments with the few values that vary. Text from the caller
 * passes through JsonQuote, while the built-in activities are finished JSON objects that are
 * copied unchanged. Nothing here parses or checks the result, so each fragment has to bring its
 * own commas, colons and braces. The functions keep no state: the same arguments give the same
 * bytes, which lets a caller build a document anew for each request.
 */
#include "sandbox/documents.h"

#include <algorithm>
#include <array>

#include "sandbox/json_text.h"

namespace velto::sandbox {
namespace {

// Newest first, as the service lists them.
constexpr std::array<std::string_view, kDefaultActivityCount> kActivities = {
    R"({"activityId":14400000001,"activityName":"Morning Run","description":"Easy pace",)"
    R"("startTimeLocal":"2024-05-01 07:30:00","startTimeGMT":"2024-05-01 05:30:00",)"
    R"("activityType":{"typeId":1,"typeKey":"running","parentTypeId":17,"isHidden":false},)"
    R"("eventType":{"typeId":9,"typeKey":"uncategorized","sortOrder":10},)"
    R"("distance":10012.5,"duration":3599.9,"elapsedDuration":3650.2,"movingDuration":3580.0,)"
    R"("elevationGain":84.0,"elevationLoss":83.0,"averageSpeed":2.781,"maxSpeed":3.9,)"
    R"("calories":712.0,"averageHR":148.0,"maxHR":171.0,"steps":9120,)"
    R"("splitSummaries":[{"noOfSplits":10,"splitType":"INTERVAL_ACTIVE"}],"hasPolyline":true})",
    R"({"activityId":14400000002,"activityName":"Caf\u00e9 Ride","description":null,)"
    R"("startTimeLocal":"2024-04-30 17:05:00","startTimeGMT":"2024-04-30 15:05:00",)"
    R"("activityType":{"typeId":2,"typeKey":"cycling","parentTypeId":17},)"
    R"("eventType":{"typeId":9,"typeKey":"uncategorized"},)"
    R"("distance":4,"duration":0.4,"elapsedDuration":0.4,"movingDuration":0.4,)"
    R"("averageSpeed":10.0,"maxSpeed":10.0,"calories":1.0,"deviceId":3310000001})",
    R"({"activityId":14400000003,"activityName":"Lap Swim","description":"",)"
    R"("startTimeLocal":"2024-04-29 06:15:00","startTimeGMT":"2024-04-29 04:15:00",)"
    R"("activityType":{"typeId":27,"typeKey":"lap_swimming"},)"
    R"("eventType":{"typeId":9,"typeKey":"uncategorized"},)"
    R"("distance":375,"duration":3600,"elapsedDuration":3720.0,"movingDuration":3300.0,)"
    R"("averageSpeed":0.104,"maxSpeed":0.5,"calories":420.0,"averageHR":121.0,"maxHR":150.0,)"
    R"("poolLength":25.0,"unitOfPoolLength":{"unitId":1,"unitKey":"meter","factor":100.0}})",
    R"({"activityId":14400000004,"activityName":"Evening Yoga","description":"Stretching",)"
    R"("startTimeLocal":"2024-04-28 20:00:00","startTimeGMT":"2024-04-28 18:00:00",)"
    R"("activityType":{"typeId":43,"typeKey":"yoga","parentTypeId":null},)"
    R"("eventType":{"typeId":9,"typeKey":"uncategorized"},)"
    R"("distance":0,"duration":0,"calories":0,"averageHR":null,"maxHR":null})",
    R"({"activityId":14400000005,"activityName":"Track Intervals","description":"8 x 400 m",)"
    R"("startTimeLocal":"2024-04-27 18:30:00","startTimeGMT":"2024-04-27 16:30:00",)"
    R"("activityType":{"typeId":1,"typeKey":"running","parentTypeId":17},)"
    R"("eventType":{"typeId":4,"typeKey":"training"},)"
    R"("distance":125,"duration":3600,"elapsedDuration":3600,"movingDuration":1900.5,)"
    R"("averageSpeed":0.035,"maxSpeed":6.2,"calories":530.0,"averageHR":156.0,"maxHR":182.0,)"
    R"("lapCount":8})",
    R"({"activityId":14400000006,"activityName":"Alpine Traverse","description":"Two days",)"
    R"("startTimeLocal":"2024-04-20 05:00:00","startTimeGMT":"2024-04-20 03:00:00",)"
    R"("activityType":{"typeId":3,"typeKey":"hiking","parentTypeId":17},)"
    R"("eventType":{"typeId":2,"typeKey":"race"},)"
    R"("distance":42195.0,"duration":90000,"elapsedDuration":93600.0,"movingDuration":72000.0,)"
    R"("elevationGain":2850.5,"elevationLoss":2790.0,"averageSpeed":0.469,"maxSpeed":2.2,)"
    R"("calories":6400.0,"averageHR":118.0,"maxHR":165.0,)"
    R"("summarizedDiveInfo":{"summarizedDiveGases":[]}})",
    R"({"activityId":14400000007,"activityName":"","description":"no name",)"
    R"("startTimeLocal":"2024-04-19 12:00:00","startTimeGMT":"2024-04-19 10:00:00",)"
    R"("activityType":{"typeId":9,"typeKey":"walking","parentTypeId":17},)"
    R"("eventType":{"typeId":9,"typeKey":"uncategorized"},)"
    R"("distance":1609.344,"duration":1234.5,"calories":88.0,"favorite":false})",
};

}  // namespace

// Both values go through JsonQuote, so a quote or backslash in a key or secret cannot end its
// string early. The fragments have no quotes around the values, so JsonQuote has to supply those
// too. The result is one object with two members and no blanks between them.
std::string ConsumerDocument(std::string_view key, std::string_view secret) {
  return "{\"consumer_key\":" + JsonQuote(key) + ",\"consumer_secret\":" + JsonQuote(secret) + "}";
}

// Only the names come from the account: display_name fills both displayName and fullName, and
// username fills userName. The rest is constant, so two accounts get the same id and profileId. A
// field added here needs its comma inside the neighbouring fragment, since the pieces are joined
// without separators.
std::string DefaultProfile(const Account& account) {
  return "{\"id\":93017421,\"profileId\":93017421,"
         "\"garminGUID\":\"6a1c8e20-4f3b-4d5e-9a7b-2c8d0e1f3a45\","
         "\"displayName\":" +
         JsonQuote(account.display_name) +
         ","
         "\"fullName\":" +
         JsonQuote(account.display_name) +
         ","
         "\"userName\":" +
         JsonQuote(account.username) +
         ","
         "\"profileImageUrlLarge\":null,\"location\":\"Springfield\","
         "\"favoriteActivityTypes\":[\"running\",\"cycling\"],"
         "\"userRoles\":[\"ROLE_CONNECTUSER\"],\"userLevel\":3,"
         "\"levelUpdateDate\":\"2024-05-06T07:08:09.5\","
         "\"userPro\":false,\"badges\":{\"count\":12,\"recent\":[]}}";
}

std::string DefaultActivities(std::size_t limit) {
  std::string out = "[";
  // Keeps the index inside the table for a limit of any size: 2 gives the first two activities, 7
  // and the largest size_t both give all seven, and 0 gives "[]".
  const std::size_t count = std::min(limit, kActivities.size());
  for (std::size_t i = 0; i < count; ++i) {
    // The comma goes before each element but the first, so two activities become "[", first, ",",
    // second, "]" and no comma trails, which JSON would not allow.
    if (i > 0) out.push_back(',');
    out += kActivities[i];
  }
  out.push_back(']');
  return out;
}

}  // namespace velto::sandbox
