// Boost.JSON's own sources, built into whatever links this module (the velto binary and
// libvelto.so alike), so that no libboost_json is loaded at start and a library user's own
// Boost.JSON cannot meet ours.
#include <boost/json/src.hpp>  // IWYU pragma: keep
