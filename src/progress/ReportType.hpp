// How a stage ended, as its report shows it, and why it was lost.
#pragma once

#include <cstdint>

enum class ReportType : std::int32_t { Win = 0, Lose = 1 };

// Why a stage was lost, for the report.
enum class LoseReason : std::int32_t { None = 0, Hearts = 1, Passed = 2, Cars = 3 };
