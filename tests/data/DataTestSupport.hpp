// Fixture tables for the data tests: tests/fixtures/data/<case>/, used as the assets
// root. A broken case holds only the tables it breaks; it is laid over the good set.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/TestApp.hpp"

namespace data_test {

inline std::filesystem::path Case(const std::string& name) {
  return testing_support::Fixtures() / "data" / name;
}

// An application whose assets are the good set with the files of `overlay` on top.
class LayeredApp {
 public:
  explicit LayeredApp(const std::string& overlay = "") {
    namespace fs = std::filesystem;
    fs::copy(Case("good"), assets_.Path(), fs::copy_options::recursive);
    if (!overlay.empty())
      fs::copy(Case(overlay), assets_.Path(),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  const std::filesystem::path& Assets() const { return assets_.Path(); }
  // Starts the application; files may be changed before.
  testing_support::TestApp& Start() {
    app_ = std::make_unique<testing_support::TestApp>(assets_.Path());
    return *app_;
  }

 private:
  testing_support::TempDir assets_;
  std::unique_ptr<testing_support::TestApp> app_;
};

}  // namespace data_test
