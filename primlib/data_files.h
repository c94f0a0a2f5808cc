// The data files that the tests read (dumps, images, packet lists) are
// looked up in the directory that BRIX5_DATA_FILES names, or in the current
// directory when it is not set.
#pragma once
#include <string>

// The destination becomes the directory, "/" and the name, or the name
// alone; true when the directory variable was set.  The result is traced.
bool appendPath(std::string& destination, const char* name);
