// A hook for the benchmarks: with KVD2730_TEST_STALLS naming a file, a 10 ms timer on the UI
// thread notes every tick that came late, so that a benchmark sees how long the UI thread
// went without taking its messages. Nothing happens without the variable.
//
// One line per late tick, appended: the milliseconds beyond the 10 ms period, when at least
// kStallReportThresholdMs. A benchmark counts the lines at the start of a phase and takes the
// longest of those added by its end.
#pragma once

#include <windows.h>

namespace kvd::win32 {

inline constexpr UINT_PTR kStallReportTimer = 101;
inline constexpr UINT kStallReportPeriodMs = 10;
inline constexpr double kStallReportThresholdMs = 5.0;

// Starts the timer on `window` when the variable is set.
void StartStallReport(HWND window);
// On the timer's WM_TIMER.
void NoteStallTick();

}  // namespace kvd::win32
