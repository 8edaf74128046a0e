/*
 * Looks up chapter 1 on start and logs its prefabID, or an error when the lookup finds nothing.
 */
#include "ui/ChapterTableProbe.hpp"

#include <string>

#include "data/ChapterTools.hpp"
#include "engine/Log.hpp"

void ChapterTableProbe::OnStart() {
  if (const ChapterItem* chapter = ChapterTools::Instance().GetChapterItem(1))
    engine::log::Info(std::to_string(chapter->prefabID));
  else
    engine::log::Error("ChapterTableProbe: the chapter table has no chapter 1");
}
