// A generated activity list body in the shape the service sends: a JSON array of activity
// objects of about 1 KB each, most of whose keys the records do not read. The same count always
// gives the same text.
#pragma once

#include <string>

namespace velto::bench {

// The name the activity at `index` (from 0) carries, to check a decoding against.
std::string ActivityName(int index);

// `count` activities.
std::string ActivityListJSON(int count);

}  // namespace velto::bench
