// The table targets: the fuzz input is served as one table's JSON resource, the table's
// service loads it through its Init, the target asks it the questions the game asks,
// and the data validator then cross-checks every table as --validate-data does. The
// other tables are the small set of the data tests, so that an input costs little
// more than its own table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.hpp"
#include "data/DataReport.hpp"
#include "data/DataValidator.hpp"

namespace fuzz {

template <class Table, class Ask>
int FuzzTable(std::string_view resourcePath, const std::uint8_t* data, std::size_t size,
              Ask&& ask) {
  Session session(Assets::Small);
  session.Memory().Put(std::string(resourcePath), engine::ResourceKind::Text, Bytes(data, size));
  Table& table = Table::Instance();
  if (table.LoadFailed()) {
    bool explained = false;
    for (auto& finding : DataReport::Instance().ForFile(table.SourceFile()))
      explained = explained || finding.severity == DataSeverity::Error;
    if (!explained) Fail("the table " + table.SourceFile() + " failed without an error naming it");
  }
  ask(table);
  DataValidator::Validate();
  return 0;
}

// A failed table holds no rows.
template <class Rows>
void ExpectNoRowsIfFailed(bool failed, const Rows& rows, std::string_view table) {
  if (failed && !rows.empty()) Fail(std::string(table) + " failed to load but kept rows");
}

}  // namespace fuzz
