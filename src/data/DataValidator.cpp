/*
 * Checks the loaded data tables against each other and turns the findings into text lines and an
 * exit code. RunDataValidation calls Validate, which runs one Checker over the tables, then over
 * the templates, and at the end copies the process-wide DataReport into its result. The checks
 * return no findings: they add them to that report, which also holds what the table loaders put
 * there. A table that failed to load is neither checked nor used for id lookups, so one bad file
 * does not set off an error for each reference to it. Run has to come before the template checks,
 * because it loads the string tables they ask about.
 */
#include "data/DataValidator.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "data/BaseBlockDataTools.hpp"
#include "data/CarDataTools.hpp"
#include "data/ChapterTools.hpp"
#include "data/Constances.hpp"
#include "data/DataReport.hpp"
#include "data/ForbiddenTools.hpp"
#include "data/GameItemTools.hpp"
#include "data/GameSettingTools.hpp"
#include "data/StageTools.hpp"
#include "data/StringTools.hpp"
#include "data/TemplateChecks.hpp"
#include "data/UserLevelTools.hpp"
#include "engine/Application.hpp"

namespace {

// Identifier of the shape that stands for "a slot without a forbidden parcel".
constexpr std::int32_t kNoHazardShape = -1;
// The stage-1 tutorial's parcels are of this shape.
constexpr std::int32_t kTutorialShape = 1;
// Stage rows with this id get one more check: their hazard list has to hold at least one forbidden
// parcel.
constexpr std::int32_t kTutorialStage = 1;
// The largest car bed and parcel the stage screen can show (cells on a side); a larger
// grid would be drawn off the screen and take minutes to build.
constexpr std::size_t kMaxCarSide = 12;
// CheckGrid reports a side only when it is above the limit, so a 6 by 6 shape passes and a 6 by 7
// one is an error.
constexpr std::size_t kMaxShapeSide = 6;

// The cells of value 1 of a grid, as (row, column).
std::vector<std::pair<int, int>> Cells(const CellGrid& grid) {
  // Each row is measured on its own, so rows may differ in length. {{0,1},{1,1}} gives (0,1),
  // (1,0), (1,1). The result is signed because Fits turns and shifts these cells, which can make
  // them negative.
  std::vector<std::pair<int, int>> cells;
  for (std::size_t r = 0; r < grid.size(); ++r)
    for (std::size_t c = 0; c < grid[r].size(); ++c)
      if (grid[r][c] == 1) cells.emplace_back(static_cast<int>(r), static_cast<int>(c));
  return cells;
}

// Whether the cells form one piece (side by side, not corner to corner).
bool Connected(const std::vector<std::pair<int, int>>& cells) {
  // A shape without cells passes here, because CheckGrid has already reported it. The return also
  // protects the front() calls below, which need at least one cell.
  if (cells.empty()) return true;
  // A flood fill: `left` holds the cells not reached yet, and erasing one both tests that it
  // exists and marks it as reached, so no cell is queued twice. For (0,0), (0,1), (1,2) the fill
  // reaches (0,1) but no side neighbour of it is (1,2), which stays in `left` and makes the result
  // false.
  std::set<std::pair<int, int>> left(cells.begin(), cells.end());
  std::vector<std::pair<int, int>> todo{cells.front()};
  // The start cell has to leave the set before the loop. Otherwise a shape of one cell would keep
  // it in `left` and count as broken.
  left.erase(cells.front());
  while (!todo.empty()) {
    auto [r, c] = todo.back();
    todo.pop_back();
    for (auto next :
         {std::pair{r + 1, c}, std::pair{r - 1, c}, std::pair{r, c + 1}, std::pair{r, c - 1}})
      if (left.erase(next)) todo.push_back(next);
  }
  return left.empty();
}

// Whether the shape fits on the car's cells somewhere, as it is or (when it may be
// turned) in any of its four turns.
bool Fits(const std::vector<std::pair<int, int>>& shape, bool turns, const CellGrid& car) {
  // The row bound is tested before the row is read, and each row is checked against its own
  // length. Negative positions are refused first, so the casts to an unsigned type never wrap.
  auto onBed = [&](int r, int c) {
    return r >= 0 && c >= 0 && static_cast<std::size_t>(r) < car.size() &&
           static_cast<std::size_t>(c) < car[static_cast<std::size_t>(r)].size() &&
           car[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == 1;
  };
  const std::vector<std::pair<int, int>> bed = Cells(car);
  // The turns add up on this copy: each pass turns the result of the pass before by another
  // quarter. (0,1) becomes (1,0), then (0,-1), then (-1,0). Negative values do no harm, since the
  // placement below uses only differences between cells.
  std::vector<std::pair<int, int>> turned = shape;
  for (int turn = 0; turn < (turns ? 4 : 1); ++turn) {
    // The pair on the right is built from the old r and c before either is assigned. Two plain
    // assignments would use the new r for the second value.
    if (turn > 0)
      for (auto& [r, c] : turned) std::tie(r, c) = std::pair{c, -r};
    for (auto [br, bc] : bed)
      for (auto [ar, ac] : turned) {  // put shape cell (ar, ac) on bed cell (br, bc)
        // With shape cells (0,0), (0,1) and bed cells (2,3), (2,4), putting (0,1) on (2,3) sends
        // (0,0) to (2,2), which is off the bed. Putting (0,0) on (2,3) sends (0,1) to (2,4), and
        // the shape fits.
        bool all = true;
        for (auto [r, c] : turned)
          if (!onBed(br + r - ar, bc + c - ac)) {
            all = false;
            break;
          }
        if (all) return true;
      }
  }
  return false;
}

std::string Id(std::int32_t id) {
  return std::to_string(id);
}

// Reads the tables through const references and keeps only the string tables as data of its own.
// The callback handed to templates_ captures `this`, so it may be used only while this object is
// alive.
class Checker {
  struct StringTable {
    std::map<std::string, std::string> texts;
    std::string file;
    bool failed = false;
  };

 public:
  Checker()
      : settings_(GameSettingTools::Instance()),
        items_(GameItemTools::Instance()),
        forbidden_(ForbiddenTools::Instance()),
        shapes_(BaseBlockDataTools::Instance()),
        cars_(CarDataTools::Instance()),
        stages_(StageTools::Instance()),
        chapters_(ChapterTools::Instance()),
        levels_(UserLevelTools::Instance()),
        templates_([this](const std::string& key) {
          // Lists the languages whose table lacks the key; an empty list means none lacks it. The
          // map is read when the callback runs, so before CheckStrings has filled it no key would
          // be found missing.
          std::vector<std::string> missing;
          for (auto& [language, table] : strings_)
            if (!table.texts.contains(key)) missing.push_back(language);
          return missing;
        }) {}

  // The checks leave the game's tables as they are, so their order decides only the order in which
  // findings are added.
  void Run() {
    CheckSettings();
    CheckItems();
    CheckForbidden();
    CheckShapes();
    CheckCars();
    CheckStages();
    CheckChapters();
    CheckLevels();
    CheckStrings();
  }

  TemplateChecks& Templates() { return templates_; }

 private:
  // The table given here names the file the finding is listed under, which need not be the one
  // being walked: CheckChapters reports a stage without a chapter against the stage table. For
  // stage 7 a negative cost reads "Json/Stage/StageData.json: id 7: cost: error: the entry cost is
  // negative".
  void Error(const TableState& table, std::string rowId, std::string field, std::string message) {
    DataReport::Instance().Add({table.SourceFile(), std::move(rowId), std::move(field),
                                std::move(message), DataSeverity::Error});
  }
  void Warning(const TableState& table, std::string rowId, std::string field, std::string message) {
    DataReport::Instance().Add({table.SourceFile(), std::move(rowId), std::move(field),
                                std::move(message), DataSeverity::Warning});
  }

  // Rows of one table sharing an id: lookups only ever find the first.
  template <class Row>
  void CheckDuplicateIds(const TableState& table, const std::vector<Row>& rows) {
    // Three rows with id 4 call Warning twice with the same content, and the report keeps a repeat
    // once, so one line comes out.
    std::set<std::int32_t> seen;
    for (auto& row : rows)
      if (!seen.insert(row.id).second)
        Warning(table, Id(row.id), "id", "id used by an earlier row; lookups find only the first");
  }

  // A false result tells the caller to stop, as the checks for particular rows would only repeat
  // that nothing is there. The empty row id and field make it a finding about the whole file.
  template <class Row>
  bool CheckNotEmpty(const TableState& table, const std::vector<Row>& rows) {
    if (!rows.empty()) return true;
    Error(table, "", "", "the table has no rows");
    return false;
  }

  static bool HasCell(const CellGrid& grid) {
    for (auto& row : grid)
      if (std::find(row.begin(), row.end(), 1) != row.end()) return true;
    return false;
  }

  void CheckGrid(const TableState& table, std::int32_t id, const CellGrid& grid,
                 std::string_view what, std::size_t maxSide) {
    // The first row stands for the grid here: if it has no columns, the whole grid is reported as
    // empty and nothing else about it is checked.
    if (grid.empty() || grid.front().empty()) {
      Error(table, Id(id), "BlockDataList", "the grid is empty");
      return;
    }
    // The width is that of the longest row: rows of 3, 5 and 4 cells are reported as 3 rows by 5
    // columns.
    std::size_t columns = 0;
    bool oddCode = false;
    for (auto& row : grid) {
      columns = std::max(columns, row.size());
      for (auto cell : row)
        if (cell != 0 && cell != 1 && !oddCode) {
          // Only the first odd code of a grid is named. It is a warning because the code simply
          // counts as no cell. A grid {{2,0}} gets this warning and then the error below, since it
          // holds no 1.
          Warning(table, Id(id), "BlockDataList",
                  "cell code " + Id(cell) + " is neither 0 nor 1: it is an empty place");
          oddCode = true;
        }
    }
    if (grid.size() > maxSide || columns > maxSide)
      Error(table, Id(id), "BlockDataList",
            "the grid is " + std::to_string(grid.size()) + " rows by " + std::to_string(columns) +
                " columns; the screen shows at most " + std::to_string(maxSide) + " on a side");
    else if (!HasCell(grid))
      Error(table, Id(id), "BlockDataList",
            "the grid has no cell of value 1: " + std::string(what));
  }

  // Checks that item `itemID` exists and that its prefabPath names a resource of `kind`.
  // `use` says what the item is for. A missing resource is an error when `required`
  // (play cannot go on without it), else a warning (a picture that stays blank).
  void CheckItemRef(const TableState& table, std::int32_t rowId, std::string_view field,
                    std::int32_t itemID, engine::ResourceKind kind, std::string_view use,
                    bool required = true) {
    if (items_.LoadFailed()) return;
    const auto* item = items_.GetGameItemByID(itemID);
    if (!item) {
      // A missing item row is an error whatever `required` says. That flag softens only the case
      // where the row exists but its resource does not.
      Error(table, Id(rowId), std::string(field),
            "item " + Id(itemID) + " (" + std::string(use) + ") is not in " + items_.SourceFile());
      return;
    }
    if (ResourceExists(item->prefabPath, kind)) return;
    std::string message = "item " + Id(itemID) + " (" + std::string(use) + ") has prefabPath \"" +
                          item->prefabPath + "\", which names no " + engine::KindName(kind) +
                          " resource";
    if (required)
      Error(table, Id(rowId), std::string(field), message);
    else
      Warning(table, Id(rowId), std::string(field), message);
  }

  void CheckSettings() {
    if (settings_.LoadFailed()) return;
    if (settings_.InitGold() < 0)
      Warning(settings_, "", "InitGold", "the starting gold is negative");
  }

  void CheckItems() {
    if (items_.LoadFailed()) return;
    if (!CheckNotEmpty(items_, items_.gameItems)) return;
    CheckDuplicateIds(items_, items_.gameItems);
    // The code names gold and diamond by constant ids, so a missing row would not show up in the
    // checks of references between tables. The finding carries the id that should be there.
    if (!items_.GetGameItemByID(GameItemTools::GoldID))
      Error(items_, Id(GameItemTools::GoldID), "", "the gold item has no row");
    if (!items_.GetGameItemByID(GameItemTools::DiamondID))
      Error(items_, Id(GameItemTools::DiamondID), "", "the diamond item has no row");
  }

  void CheckForbidden() {
    if (forbidden_.LoadFailed()) return;
    // This table may be empty without a finding; the loop then has nothing to do.
    CheckDuplicateIds(forbidden_, forbidden_.forbiddenItems);
    // Despite its name, iconPath holds an item id. The path of the icon comes from that item's
    // row.
    for (auto& row : forbidden_.forbiddenItems)
      CheckItemRef(forbidden_, row.id, "iconPath", row.iconPath, engine::ResourceKind::Sprite,
                   "forbidden-goods icon", false);
  }

  void CheckShapes() {
    if (shapes_.LoadFailed()) return;
    if (!CheckNotEmpty(shapes_, shapes_.baseBlockDataItems)) return;
    CheckDuplicateIds(shapes_, shapes_.baseBlockDataItems);
    for (auto& row : shapes_.baseBlockDataItems) {
      CheckGrid(shapes_, row.id, row.BlockDataList, "the parcel would have no cell", kMaxShapeSide);
      // Cells that touch only at a corner do not count as joined: {{1,0},{0,1}} is an error.
      if (!Connected(Cells(row.BlockDataList)))
        Error(shapes_, Id(row.id), "BlockDataList",
              "the cells are not in one piece: the parcel cannot be drawn or loaded as one");
      if (row.Rotate != 0 && row.Rotate != 1)
        Error(shapes_, Id(row.id), "Rotate", "must be 0 (never turned) or 1 (may be turned)");
      // picIDs and picPaths hold one entry per piece of PicID, so one index serves both.
      for (std::size_t j = 0; j < row.picIDs.size(); ++j) {
        // An empty piece is stored as id 0 with an empty path. For "11,,12" the ids are 11, 0, 12,
        // and piece 1 is reported, counting from 0. Going on to the next piece keeps item 0 from
        // also being reported as missing.
        if (row.picIDs[j] == 0 && row.picPaths[j].empty()) {
          Warning(
              shapes_, Id(row.id), "PicID",
              "piece " + std::to_string(j) + " is empty: a parcel that draws it has no picture");
          continue;
        }
        // Pictures are looked up when the table loads; here their sprites are checked.
        CheckItemRef(shapes_, row.id, "PicID", row.picIDs[j], engine::ResourceKind::Sprite,
                     "parcel picture", false);
      }
      CheckItemRef(shapes_, row.id, "effID", row.effID, engine::ResourceKind::Template,
                   "parcel effect", false);
    }
    if (!shapes_.GetBaseBlockDataItem(kTutorialShape))
      Error(shapes_, Id(kTutorialShape), "", "no row: the stage-1 tutorial's parcels use shape 1");
  }

  void CheckCars() {
    if (cars_.LoadFailed()) return;
    if (!CheckNotEmpty(cars_, cars_.carDataItems)) return;
    CheckDuplicateIds(cars_, cars_.carDataItems);
    for (auto& row : cars_.carDataItems) {
      CheckGrid(cars_, row.id, row.BlockDataList, "the car never finishes loading", kMaxCarSide);
      for (std::size_t g = 0; g < row.carBlocks.size(); ++g) {
        if (row.carBlocks[g].empty())
          Warning(cars_, Id(row.id), "GroupBaseID",
                  "group " + std::to_string(g) + " has no shape id");
        // This test comes after the one for empty groups, which needs no shape table and so still
        // runs when that table failed to load.
        if (shapes_.LoadFailed()) continue;
        for (auto shape : row.carBlocks[g])
          if (!shapes_.GetBaseBlockDataItem(shape))
            Warning(cars_, Id(row.id), "GroupBaseID",
                    "shape " + Id(shape) + " is not in " + shapes_.SourceFile());
      }
    }
  }

  // Adds to the caller's sums, which must start at 0. `total` takes every count, `real` leaves out
  // the slots of shape -1: {-1: 3, 5: 2} gives total 5 and real 2. The sums are 64-bit so that
  // adding many 32-bit counts does not overflow.
  void CheckStageHazards(const StageItem& row, std::int64_t& total, std::int64_t& real) {
    for (auto& [shape, count] : row.hazardIdMap) {
      if (count < 0)
        Error(stages_, Id(row.id), "hazardIds",
              "shape " + Id(shape) + " has a negative count " + Id(count));
      total += count;
      // Shape -1 has no row in the shape table, so it must leave before the lookup, which would
      // report it as missing.
      if (shape == kNoHazardShape) continue;
      real += count;
      if (shapes_.LoadFailed()) continue;
      const auto* data = shapes_.GetBaseBlockDataItem(shape);
      if (!data) {
        Error(stages_, Id(row.id), "hazardIds",
              "forbidden shape " + Id(shape) + " is not in " + shapes_.SourceFile());
        continue;
      }
      // A shape needs a matching forbidden-goods row only when a stage uses it as a hazard, so
      // this is checked here and not for each row of the shape table.
      if (!forbidden_.LoadFailed() && !forbidden_.GetForbiddenItem(data->blockType))
        Error(stages_, Id(row.id), "hazardIds",
              "forbidden shape " + Id(shape) + " has blockType " + Id(data->blockType) +
                  ", which is not in " + forbidden_.SourceFile());
    }
  }

  // Every shape a stage deals must fit on at least one of its cars.
  void CheckShapesFit(const StageItem& row) {
    // A stage may list a shape more than once; the set makes the search run once per id. Unknown
    // shapes and shapes without cells are passed over, as other checks report them.
    std::set<std::int32_t> checked;
    for (auto id : row.blockIDArr) {
      const auto* shape = shapes_.GetBaseBlockDataItem(id);
      if (!shape || !checked.insert(id).second) continue;
      auto cells = Cells(shape->BlockDataList);
      if (cells.empty()) continue;
      bool fits = false;
      // Each shape is tried alone on an empty bed; whether several parcels fit together is not
      // asked. Unknown cars are skipped, so a stage with no known car gets an error for each
      // distinct shape that has cells.
      for (auto carId : row.baseIDArr)
        if (const auto* car = cars_.GetCarDataItem(carId);
            car && Fits(cells, shape->Rotate != 0, car->BlockDataList)) {
          fits = true;
          break;
        }
      if (!fits)
        Error(stages_, Id(row.id), "blockIDs",
              "shape " + Id(id) +
                  " fits on none of the stage's cars: its parcels can never be loaded");
    }
  }

  void CheckStages() {
    if (stages_.LoadFailed()) return;
    if (!CheckNotEmpty(stages_, stages_.stageItems)) return;
    std::int32_t expected = 1;
    for (auto& row : stages_.stageItems) {
      std::string id = Id(row.id);
      if (row.id != expected)
        Error(stages_, id, "id",
              "expected id " + Id(expected) + ": stage ids run 1, 2, 3, ... in file order");
      // Counting goes on from the id found, so one gap gives one error: for 1, 2, 4, 5 only the
      // row with id 4 is reported.
      expected = row.id + 1;

      if (row.name.empty()) Warning(stages_, id, "name", "the stage has no name");

      if (row.baseIDArr.empty()) Error(stages_, id, "baseIDs", "the stage has no car");
      if (!cars_.LoadFailed())
        for (auto car : row.baseIDArr)
          if (!cars_.GetCarDataItem(car))
            Error(stages_, id, "baseIDs",
                  "car layout " + Id(car) + " is not in " + cars_.SourceFile());
      if (!shapes_.LoadFailed())
        for (auto shape : row.blockIDArr)
          if (!shapes_.GetBaseBlockDataItem(shape))
            Error(stages_, id, "blockIDs",
                  "shape " + Id(shape) + " is not in " + shapes_.SourceFile());
      if (!shapes_.LoadFailed() && !cars_.LoadFailed()) CheckShapesFit(row);

      std::int64_t hazards = 0, forbiddenParcels = 0;
      CheckStageHazards(row, hazards, forbiddenParcels);
      if (row.totalNum <= 0) Error(stages_, id, "totalNum", "must be greater than 0");
      if (hazards > row.totalNum)
        Error(stages_, id, "hazardIds",
              "the hazard total " + std::to_string(hazards) + " exceeds totalNum " +
                  Id(row.totalNum));
      // Slots of shape -1 count as normal parcels. With totalNum 20 and hazards {-1: 3, 5: 2}, the
      // hazard total is 5 but 18 parcels are normal.
      std::int64_t normal = std::int64_t{row.totalNum} - forbiddenParcels;
      if (row.blockIDArr.empty() && normal > 0)
        Error(stages_, id, "blockIDs", "the stage has normal parcels but no shape for them");
      // Forbidden parcels loaded count toward minNum too, at the cost of a heart each.
      if (row.minNum <= 0)
        Error(stages_, id, "minNum", "must be greater than 0");
      else if (row.minNum > row.totalNum)
        Error(stages_, id, "minNum",
              "cannot be reached: " + Id(row.minNum) + " parcels to load, but the stage deals " +
                  Id(row.totalNum));
      else if (row.playerHP >= 1 && row.minNum - normal >= row.playerHP)
        Error(stages_, id, "minNum",
              "cannot be reached: " + Id(row.minNum) + " parcels to load, " +
                  std::to_string(normal) + " not forbidden, and each forbidden one loaded " +
                  "costs one of the " + Id(row.playerHP) + " hearts");
      else if (row.minNum > normal)
        Warning(stages_, id, "minNum",
                "reached only by loading forbidden parcels: " + Id(row.minNum) +
                    " parcels to load, but only " + std::to_string(normal) + " of the " +
                    Id(row.totalNum) + " are not forbidden");

      // Written as "not greater than 0" so that a NaN would be reported too; it would slip through
      // a test for "0 or less".
      if (!(row.blockSpan > 0)) Error(stages_, id, "blockSpan", "must be greater than 0");
      if (!(row.moveTime > 0)) Error(stages_, id, "moveTime", "must be greater than 0");
      if (row.playerHP < 1) Error(stages_, id, "playerHP", "must be at least 1");
      // A stage with 3 hearts needs 4 entries, for 0, 1, 2 and 3 hearts left; extra entries are
      // accepted. Both sides are signed 64-bit, so a negative playerHP is compared correctly and
      // adding 1 cannot overflow.
      if (static_cast<std::int64_t>(row.coins.size()) < std::int64_t{row.playerHP} + 1)
        Error(stages_, id, "coin",
              "has " + std::to_string(row.coins.size()) + " entries, needs at least " +
                  std::to_string(std::int64_t{row.playerHP} + 1) +
                  " (one per heart count from 0 to playerHP)");
      for (auto gold : row.coins)
        if (gold < 0) Warning(stages_, id, "coin", "a reward is negative: " + Id(gold));
      if (row.cost < 0) Error(stages_, id, "cost", "the entry cost is negative");
      if (row.xp < 0) Error(stages_, id, "xp", "the experience reward is negative");

      if (row.id == kTutorialStage && forbiddenParcels == 0)
        Warning(stages_, id, "hazardIds",
                "the stage-1 tutorial's forbidden parcel comes out normal without a hazard");
    }
  }

  // Names of every node of a template, nested templates included; also the stem of
  // the stage-point names when the panel sets one.
  void CollectNames(const engine::json::Value& node, std::set<std::string>& names,
                    std::string& pointBase, int depth) {
    // The depth grows only on entering a nested template, not on going down to children. This ends
    // the walk when templates nest each other in a circle; the children of one tree are finite
    // anyway.
    if (!node.is_object() || depth > kMaxTemplateDepth) return;
    if (const auto* nested = engine::json::FindMember(node, "template");
        nested && nested->is_string())
      if (auto tmpl = engine::Resources().Load<engine::Template>(nested->get<std::string>()))
        CollectNames(tmpl->Tree(), names, pointBase, depth + 1);
    if (const auto* name = engine::json::FindMember(node, "name"); name && name->is_string())
      names.insert(name->get<std::string>());
    // The StageGroup visited last sets the stem: a nested template comes first, then this node,
    // then its children, each replacing what was found before.
    if (const auto* comps = engine::json::FindMember(node, "components");
        comps && comps->is_array())
      for (auto& c : *comps)
        if (const auto* type = engine::json::FindMember(c, "type");
            type && type->is_string() && type->get<std::string>() == "StageGroup")
          if (const auto* base = engine::json::FindMember(c, "con_PointBase");
              base && base->is_string())
            pointBase = base->get<std::string>();
    if (const auto* children = engine::json::FindMember(node, "children");
        children && children->is_array())
      for (auto& child : *children) CollectNames(child, names, pointBase, depth);
  }

  // The string tables: each speaks every key the other does, with the same
  // "{n}" values, no text is empty, and every key the code and the tables' rows
  // name is there.
  void CheckStrings() {
    for (std::string_view language : StringTools::kLanguages) {
      // Adding further languages to a std::map does not move its elements, so the reference stays
      // valid. All languages are loaded before any is checked, because the loop below compares
      // them in pairs.
      StringTable& table = strings_[std::string(language)];
      table.texts = StringTools::LoadTable(language, &table.file, &table.failed);
    }
    auto error = [](const std::string& file, std::string key, std::string message) {
      // String tables have no TableState to name their file, so the finding is built here, with
      // the text key in the place of the row id.
      DataReport::Instance().Add(
          {file, std::move(key), "", std::move(message), DataSeverity::Error});
    };
    // Collects the pieces from "{" to the next "}" as a set, so order and repeats do not matter:
    // "{0} of {1}" and "{1}: {0}, {0}" give the same result, and a translation may reorder its
    // values.
    auto markers = [](const std::string& text) {
      std::set<std::string> out;
      for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1))
        if (auto end = text.find('}', at); end != std::string::npos)
          out.insert(text.substr(at, end - at + 1));
      return out;
    };
    std::vector<std::string> needed(std::begin(text_key::kAll), std::end(text_key::kAll));
    for (auto& row : stages_.stageItems) needed.push_back("stage." + Id(row.id));
    for (auto& row : forbidden_.forbiddenItems) needed.push_back("forbidden." + Id(row.id));
    for (auto& row : chapters_.chapterItems) needed.push_back("chapter." + Id(row.id));
    // Level texts go by the level number, not by the row's id as the three kinds above do.
    for (auto& row : levels_.userLevels) needed.push_back("level." + Id(row.level));
    for (auto& [language, table] : strings_) {
      if (table.failed) continue;
      for (auto& key : needed)
        if (!table.texts.contains(key))
          error(table.file, key, "no text for this key, which the game shows");
      for (auto& [key, text] : table.texts) {
        if (text.empty()) error(table.file, key, "the text is empty");
        // The number of values the game fills in for this key, so the allowed indexes run from 0
        // to one less. With 2 values, "{0}" and "{1}" pass and "{2}" is reported.
        const int filled = text_key::FilledValues(key);
        for (const Placeholder& p : FindPlaceholders(text)) {
          std::string mark = text.substr(p.at, p.length);
          if (p.index < 0) {
            // Up to the closing brace, if one is near, and never into a character.
            std::size_t close = text.find('}', p.at);
            // For "{name} x" the closing brace is 5 bytes on, so 6 bytes are quoted: "{name}".
            // With no brace within 12 bytes, 8 bytes are quoted, or fewer at the end of the text.
            std::size_t n = close != std::string::npos && close - p.at < 12 ? close + 1 - p.at : 8;
            n = std::min(n, text.size() - p.at);
            // UTF-8 continuation bytes have 10 as their top bits, so the cut moves back until the
            // next byte starts a character. If a three-byte character begins 6 bytes in, a cut at
            // 8 moves to 7 and then to 6.
            while (p.at + n < text.size() && (static_cast<unsigned char>(text[p.at + n]) & 0xC0) == 0x80)
              --n;
            mark = text.substr(p.at, n);
            error(table.file, key,
                  "the brace of \"" + mark +
                      "\" opens no value (\"{0}\", \"{1}\" ...); the text would show it as it is");
          }
          else if (p.index >= filled)
            error(table.file, key,
                  "\"" + mark + "\" names a value the game never fills" +
                      (filled ? " (it fills \"{0}\" to \"{" + std::to_string(filled - 1) + "}\")"
                              : " (this text takes none)"));
        }
        // Missing keys are looked for in both directions, but the values are compared once per
        // pair, when `language` sorts first. A difference is then reported against the language
        // that sorts later.
        for (auto& [other, otherTable] : strings_) {
          if (other == language || otherTable.failed) continue;
          auto it = otherTable.texts.find(key);
          if (it == otherTable.texts.end())
            error(otherTable.file, key, "no text for this key, which \"" + language + "\" has");
          else if (language < other && markers(text) != markers(it->second))
            error(otherTable.file, key, "the values in braces differ from \"" + language + "\"");
        }
      }
    }
  }

  void CheckChapterPanel(const ChapterItem& row) {
    const auto* item = items_.GetGameItemByID(row.prefabID);
    // Both cases end quietly because CheckItemRef, called just before, has already reported them.
    if (!item || !ResourceExists(item->prefabPath, engine::ResourceKind::Template)) return;
    auto tmpl = engine::Resources().Load<engine::Template>(item->prefabPath);
    if (!tmpl) {
      Error(chapters_, Id(row.id), "prefabID",
            "the panel template \"" + item->prefabPath + "\" cannot be read");
      return;
    }
    std::set<std::string> names;
    // The stem used when no StageGroup in the panel sets its own; CollectNames overwrites it
    // otherwise.
    std::string pointBase = "con_Point";
    CollectNames(tmpl->Tree(), names, pointBase, 0);
    for (std::size_t i = 0; i < row.stageIdValues.size(); ++i) {
      std::string number = std::to_string(i + 1);
      // Points are numbered by the stage's place in the chapter, not by its id, and padded to two
      // digits: the third stage needs "con_Point03", the tenth "con_Point10".
      std::string point = pointBase + (i + 1 <= 9 ? "0" + number : number);
      if (!names.count(point))
        Error(chapters_, Id(row.id), "stageIds",
              "the panel \"" + item->prefabPath + "\" has no point \"" + point + "\" for stage " +
                  Id(row.stageIdValues[i]));
    }
  }

  void CheckChapters() {
    if (chapters_.LoadFailed()) return;
    if (!CheckNotEmpty(chapters_, chapters_.chapterItems)) return;
    CheckDuplicateIds(chapters_, chapters_.chapterItems);
    std::map<std::int32_t, std::int32_t> chapterOf;  // stage id -> first chapter listing it
    for (auto& row : chapters_.chapterItems) {
      for (auto stage : row.stageIdValues) {
        if (!stages_.LoadFailed() && !stages_.GetStageItem(stage))
          Error(chapters_, Id(row.id), "stageIds",
                "stage " + Id(stage) + " is not in " + stages_.SourceFile());
        // emplace leaves an existing entry alone, so the first chapter keeps the stage. If
        // chapters 1 and 2 both list stage 5, the error is put on chapter 2 and names chapter 1. A
        // stage listed twice in one chapter is caught the same way.
        auto [it, inserted] = chapterOf.emplace(stage, row.id);
        if (!inserted)
          Error(chapters_, Id(row.id), "stageIds",
                "stage " + Id(stage) + " is already listed by chapter " + Id(it->second));
      }
      CheckItemRef(chapters_, row.id, "prefabID", row.prefabID, engine::ResourceKind::Template,
                   "chapter panel");
      if (!items_.LoadFailed()) CheckChapterPanel(row);
    }
    // The opposite direction, from stages to chapters, can be checked only once chapterOf holds
    // the stages of all chapters.
    if (stages_.LoadFailed()) return;
    for (auto& stage : stages_.stageItems)
      if (!chapterOf.count(stage.id))
        Error(stages_, Id(stage.id), "id",
              "the stage is in no chapter of " + chapters_.SourceFile());
  }

  void CheckLevels() {
    if (levels_.LoadFailed()) return;
    if (levels_.userLevels.empty()) {
      Error(levels_, "", "", "the table has no rows: level 1 has no row");
      return;
    }
    for (std::size_t i = 0; i < levels_.userLevels.size(); ++i) {
      const auto& row = levels_.userLevels[i];
      // Levels are compared with their place in the file, not with the row before. For 1, 2, 4, 5
      // both the third and the fourth row are reported, unlike stage ids, where counting picks up
      // again after a gap.
      auto position = static_cast<std::int32_t>(i + 1);
      if (row.level != position)
        Error(levels_, Id(row.id), "level",
              "row " + Id(position) + " holds level " + Id(row.level) +
                  ": levels run 1, 2, 3, ... in file order");
      // A level that needs no experience is passed over at once; one that needs less
      // than none is passed over too and hands its amount to the next level.
      if (row.xp < 0)
        Warning(levels_, Id(row.id), "xp",
                "the experience needed is negative: the level is passed over at once");
      if (row.reward < 0) Warning(levels_, Id(row.id), "reward", "the level reward is negative");
      if (row.profit < 0)
        Warning(levels_, Id(row.id), "profit", "the timed-reward rate is negative");
    }
  }

  const GameSettingTools& settings_;
  const GameItemTools& items_;
  const ForbiddenTools& forbidden_;
  const BaseBlockDataTools& shapes_;
  const CarDataTools& cars_;
  const StageTools& stages_;
  const ChapterTools& chapters_;
  const UserLevelTools& levels_;
  std::map<std::string, StringTable> strings_;  // by language
  TemplateChecks templates_;
};

}  // namespace

DataValidationResult DataValidator::Validate(bool withTemplates,
                                             const std::vector<std::string>& requiredTemplates) {
  Checker checker;
  checker.Run();
  // Required templates are checked even when withTemplates is false, which leaves out only the
  // pass over all templates.
  for (auto& path : requiredTemplates) checker.Templates().CheckTree(path);
  if (withTemplates) checker.Templates().CheckAll();
  DataValidationResult result;
  // The report is read last, so that it includes what the template checks add. It is not cleared
  // here, so findings from earlier in the process are part of the lines and of both counts.
  const auto& report = DataReport::Instance();
  for (auto& finding : report.Findings()) result.lines.push_back(finding.Text());
  result.errors = report.Count(DataSeverity::Error);
  result.warnings = report.Count(DataSeverity::Warning);
  return result;
}

int RunDataValidation(std::ostream& out) {
  auto result =
      DataValidator::Validate(/*withTemplates=*/true, {std::string(Constances::MainScenePath)});
  for (auto& line : result.lines) out << line << '\n';
  // Only a count of exactly 1 takes the singular: one error and no warnings prints "data check: 1
  // error, 0 warnings".
  out << "data check: " << result.errors << (result.errors == 1 ? " error, " : " errors, ")
      << result.warnings << (result.warnings == 1 ? " warning" : " warnings") << '\n';
  return result.HasError() ? 1 : 0;
}
