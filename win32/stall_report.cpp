/*
 * Measures how late the UI thread takes its timer messages, for benchmarks. StartStallReport opens
 * the log file and starts the timer. NoteStallTick then runs on each tick and appends a line
 * whenever the gap since the previous tick exceeds the period by at least the threshold. Both
 * share one static log record, and NoteStallTick does nothing until StartStallReport has opened
 * the file.
 */
#include "win32/stall_report.h"

#include <cstdio>
#include <cwchar>

namespace kvd::win32 {
namespace {

struct StallLog {
    HANDLE file = INVALID_HANDLE_VALUE;
    LARGE_INTEGER frequency{};
    LARGE_INTEGER last{};
};

StallLog& Log() {
    static StallLog log;
    return log;
}

}  // namespace

void StartStallReport(HWND window) {
    const wchar_t* path = _wgetenv(L"KVD2730_TEST_STALLS");
    if (path == nullptr || *path == L'\0') return;
    StallLog& log = Log();
    // OPEN_ALWAYS with FILE_APPEND_DATA creates the file when needed and otherwise writes at its
    // end, so lines from several runs pile up.
    log.file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log.file == INVALID_HANDLE_VALUE) return;
    QueryPerformanceFrequency(&log.frequency);
    // The first tick is measured from here.
    QueryPerformanceCounter(&log.last);
    SetTimer(window, kStallReportTimer, kStallReportPeriodMs, nullptr);
}

void NoteStallTick() {
    StallLog& log = Log();
    if (log.file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Worked: ticks 17.3 ms apart give 7.3 ms late, at least 5, so "7.3" is written; a 13 ms gap
    // gives 3 and writes nothing.
    const double gapMs = 1000.0 * static_cast<double>(now.QuadPart - log.last.QuadPart) /
                         static_cast<double>(log.frequency.QuadPart);
    const double lateMs = gapMs - kStallReportPeriodMs;
    if (lateMs >= kStallReportThresholdMs) {
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%.1f\n", lateMs);
        DWORD written = 0;
        if (length > 0) WriteFile(log.file, line, static_cast<DWORD>(length), &written, nullptr);
    }
    // From after the write: its own time is not the next tick's lateness.
    QueryPerformanceCounter(&log.last);
}

}  // namespace kvd::win32
