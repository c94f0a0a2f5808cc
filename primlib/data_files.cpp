// The data-file directory: the path of a data file that a test reads.
#include "primlib/data_files.h"

#include <cstdlib>

#include "primlib/primlib.h"

namespace {
constexpr const char* DATA_DIRECTORY = "BRIX5_DATA_FILES";
}  // namespace

// A separator is added even when the directory already ends in one.
bool appendPath(std::string& destination, const char* name) {
    const char* directory = std::getenv(DATA_DIRECTORY);
    destination = directory != nullptr ? std::string(directory) + "/" + name : std::string(name);
    Primlib::print("appendPath: destPath[%s]\n", destination.c_str());
    return directory != nullptr;
}
