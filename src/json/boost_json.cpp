// Boost.JSON is used header-only: this unit compiles its implementation once for the whole program.
#include <boost/json/src.hpp>
