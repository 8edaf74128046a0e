// Shared pieces of the progress tests: a headless app on small tables, the save
// folder, and reading its files.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestApp.hpp"

namespace progress_test {

using namespace std::chrono_literals;

// The small table set of the data tests: stages 1 and 2, levels of 100, 200 and 300
// experience with rewards 10, 20, 30 and profits 0.1, 0.2, 0.3, gold 50002 "金币".
inline std::filesystem::path SmallTables() {
  return testing_support::Fixtures() / "data" / "good";
}

inline std::filesystem::path SaveFolder(const testing_support::TestApp& t) {
  return t.DataDir() / "Datas";
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace progress_test
