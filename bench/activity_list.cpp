/*
 * Builds the JSON text by appending to one string, one object per index. ActivityListJSON owns
 * that string and a single Numbers generator, and hands both to AppendReadKeys and then
 * AppendSkippedKeys for each object; the second begins with a comma, so this order is required.
 * Names, types and descriptions follow from the index, while the measurements come from the
 * generator, whose state runs on from one object to the next.
 */
#include "bench/activity_list.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace velto::bench {
namespace {

constexpr std::string_view kTypes[] = {"running", "cycling", "lap_swimming", "yoga", "hiking"};

// A small deterministic spread of numbers.
class Numbers {
 public:
  double Next(double scale) {
    // Unsigned arithmetic wraps modulo 2^64, so the step is well defined. The top 24 bits over
    // 2^24 then give a fraction from 0 up to but excluding 1: 8388608 / 16777216 with scale 800
    // gives 400.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 40) / static_cast<double>(1ULL << 24) * scale;
  }

 private:
  std::uint64_t state_ = 42;
};

// Keeps six significant digits, so 12345.678 becomes "12345.7".
std::string Number(double value) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The keys the records read, with values of every JSON type they take.
void AppendReadKeys(std::string& out, int index, Numbers& numbers) {
  // Index 6 gives "cycling" with typeId 2 and, being a multiple of 3, a null description.
  const std::string_view type = kTypes[index % 5];
  out += "\"activityId\":" + std::to_string(14000000000LL + index);
  out += ",\"activityName\":\"" + ActivityName(index) + "\"";
  out +=
      ",\"description\":" + std::string(index % 3 == 0 ? "null" : "\"Easy \\\"zone 2\\\" effort\"");
  out += ",\"startTimeLocal\":\"2024-05-01 07:30:00\",\"startTimeGMT\":\"2024-05-01 05:30:00\"";
  out += ",\"activityType\":{\"typeId\":" + std::to_string(index % 5 + 1) + ",\"typeKey\":\"" +
         std::string(type) + "\",\"parentTypeId\":17,\"isHidden\":false,\"restricted\":false}";
  out += ",\"eventType\":{\"typeId\":9,\"typeKey\":\"uncategorized\",\"sortOrder\":10}";
  out += ",\"distance\":" + Number(numbers.Next(40000)) +
         ",\"duration\":" + Number(numbers.Next(10000)) +
         ",\"elapsedDuration\":" + Number(numbers.Next(10000)) +
         ",\"movingDuration\":" + Number(numbers.Next(10000)) +
         ",\"elevationGain\":" + Number(numbers.Next(800)) +
         ",\"elevationLoss\":" + Number(numbers.Next(800)) +
         ",\"averageSpeed\":" + Number(numbers.Next(8)) +
         ",\"maxSpeed\":" + Number(numbers.Next(12)) +
         ",\"calories\":" + Number(numbers.Next(1500)) +
         ",\"averageHR\":" + Number(90 + numbers.Next(80)) +
         ",\"maxHR\":" + Number(120 + numbers.Next(80));
}

// Keys the records skip, nested objects and arrays among them.
void AppendSkippedKeys(std::string& out, int index, Numbers& numbers) {
  out +=
      ",\"ownerId\":81234567,\"ownerDisplayName\":\"athlete42\",\"privacy\":{\"typeId\":2,"
      "\"typeKey\":\"private\"}";
  // The LL suffix makes the product 64-bit; in a 32-bit int it would overflow from index 25 on.
  out += ",\"beginTimestamp\":" + std::to_string(1714541400000LL + index * 86400000LL);
  out += ",\"steps\":" + std::to_string(index * 7 % 20000);
  out += ",\"splitSummaries\":[{\"distance\":" + Number(numbers.Next(10000)) +
         ",\"duration\":" + Number(numbers.Next(3000)) +
         ",\"splitType\":\"INTERVAL_ACTIVE\",\"noOfSplits\":1},{\"distance\":" +
         Number(numbers.Next(1000)) + ",\"duration\":" + Number(numbers.Next(600)) +
         ",\"splitType\":\"RWD_STAND\",\"noOfSplits\":3}]";
  out += ",\"hasPolyline\":true,\"lapCount\":" + std::to_string(index % 12 + 1) +
         ",\"minElevation\":" + Number(numbers.Next(300)) +
         ",\"maxElevation\":" + Number(300 + numbers.Next(300)) +
         ",\"locationName\":\"Riverside \\u00e9tape\",\"vO2MaxValue\":null";
}

}  // namespace

// The escaped bytes are the UTF-8 form of an accented e, so some names hold non-ASCII text: index
// 5 gives the accented form, index 6 "Morning Run 6".
std::string ActivityName(int index) {
  return index % 4 == 1 ? "Caf\xc3\xa9 Ride " + std::to_string(index)
                        : "Morning Run " + std::to_string(index);
}

std::string ActivityListJSON(int count) {
  Numbers numbers;
  std::string out = "[";
  out.reserve(static_cast<std::size_t>(count) * 1100 + 2);
  for (int i = 0; i < count; ++i) {
    // The comma goes before every object but the first, as JSON allows none after the last.
    out += i == 0 ? "\n  {" : ",\n  {";
    AppendReadKeys(out, i, numbers);
    AppendSkippedKeys(out, i, numbers);
    out += "}";
  }
  return out + "\n]\n";
}

}  // namespace velto::bench
