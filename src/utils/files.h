#pragma once
// Whole-file helpers.
#include <string>
#include <vector>
#include "types.h"

// Reads the whole file ("rb"); false when it cannot be opened or read.
bool ReadFileToVector(const std::string& path, std::vector<u8>& out);
// Writes the file anew ("wb"); false on any failure.
bool WriteVectorToFile(const std::string& path, const std::vector<u8>& data);
