/*
 * Gives the path of a named test data file under TEST_DATA_DIR.
 */
#pragma once
#include <string>

inline std::string testDataPath(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }
