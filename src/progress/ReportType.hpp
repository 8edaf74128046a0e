// How a stage ended, as its report shows it.
#pragma once

#include <cstdint>

enum class ReportType : std::int32_t { Win = 0, Lose = 1 };
