// Checks the game's data tables as a whole: loads every table and cross-checks the
// identifiers they name and the rules play relies on. Findings go to DataReport.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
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

// Prints the findings and a summary line; 0 when there is no error, 1 otherwise.
int RunDataValidation(std::ostream& out);
