// Checks the game's data tables as a whole: loads every table and cross-checks the
// identifiers they name and the rules play relies on. Findings go to DataReport.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct DataValidationResult {
  // One line per finding: "<file>: id <id>: <field>: error: <message>".
  std::vector<std::string> lines;
  std::size_t errors = 0;
  std::size_t warnings = 0;
  bool HasError() const { return errors > 0; }
};

class DataValidator {
 public:
  // Loads every table (through their services) and checks them; the result holds
  // every finding of the process: those of the loaders and those of the checks.
  // Needs a running application (the resource store).
  // `withTemplates` also checks every template's references (as --validate-data does).
  // Each of `requiredTemplates`, and every template it nests, must be there and
  // readable, and the templates and clip sets they name must exist: the game cannot
  // run without them (the start checks the main scene and the windows it opens).
  static DataValidationResult Validate(bool withTemplates = false,
                                       const std::vector<std::string>& requiredTemplates = {});
};

// The start's check in two parts, so that the first frame waits only for what it builds.
// First() loads and checks the tables and the templates the first frame needs; the
// other templates' trees and the chapter panels' stage points wait. Before() checks what
// waits for one template just before it is built; Rest() checks all that still waits.
// Either finds exactly what Validate(false, first + later) would have found there.
class StartDataCheck {
 public:
  StartDataCheck();
  ~StartDataCheck();
  StartDataCheck(const StartDataCheck&) = delete;
  StartDataCheck& operator=(const StartDataCheck&) = delete;

  // Every finding of the process so far, as Validate gives them.
  DataValidationResult First(const std::vector<std::string>& firstTemplates,
                             std::vector<std::string> laterTemplates);
  // Before the template at `path` is built: checks the waiting trees it may belong to and
  // the panels of the chapters it shows. The error lines found by this call.
  std::vector<std::string> Before(std::string_view path);
  // Checks everything still waiting; the error lines found by this call.
  std::vector<std::string> Rest();
  // Nothing waits any more.
  bool Done() const;

 private:
  static std::vector<std::string> NewErrors(const std::function<void()>& check);
  struct State;
  std::unique_ptr<State> state_;
};

// Prints the findings and a summary line; 0 when there is no error, 1 otherwise.
int RunDataValidation(std::ostream& out);
