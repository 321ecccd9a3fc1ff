// window_probe: watches z80recode.exe from another process while a drop fills its
// SourceView, and prints what a user would notice. Figures, not a pass/fail test.
//
//   window_probe.exe EXPECTED_LENGTH LIMIT_SECONDS
//
// Every 10 ms it asks the window for a WM_NULL round trip and for SourceView's text
// length (both answered only while the program's thread handles messages). It prints,
// as seconds since 1970 (so that the caller can set them against the moment of its
// drop):
//   first T      the first time the view held text
//   whole T      the first time it held EXPECTED_LENGTH characters (none within the limit)
//   longest S    the longest round trip, the longest time the window did not answer
//                (">S" when it did not answer before the limit)
//   length N     the length last read
// then closes the window (WM_CLOSE, as the close box does) and prints
//   hidden S       seconds from the close request to the window gone from the screen
//   closed S CODE  seconds from the close request to the end of the process, exit code
// It gives up LIMIT_SECONDS after it first saw text, or after twice that without any,
// and ends a program that does not end within LIMIT_SECONDS of the close request.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

double unixSeconds() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<double>(ticks) / 1e7 - 11644473600.0;
}

// A message sent with a time limit; the round trip it took, or a negative time when
// the window did not answer within the limit.
double roundTrip(HWND window, UINT message, double limit, LRESULT& result) {
    const double start = unixSeconds();
    DWORD_PTR answer = 0;
    const auto milliseconds = static_cast<UINT>(limit > 1 ? limit * 1000 : 1000);
    if (SendMessageTimeoutW(window, message, 0, 0, SMTO_NORMAL, milliseconds, &answer) == 0)
        return -(unixSeconds() - start);
    result = static_cast<LRESULT>(answer);
    return unixSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_probe.exe EXPECTED_LENGTH LIMIT_SECONDS\n");
        return 2;
    }
    const long long expected = std::atoll(argv[1]);
    const double limit = std::atof(argv[2]);
    HWND window = nullptr;
    for (int tries = 0; window == nullptr && tries < 3000; ++tries) {
        window = FindWindowW(L"Z80RecodeMainWindow", nullptr);
        if (window == nullptr) Sleep(10);
    }
    if (window == nullptr) {
        std::fprintf(stderr, "window_probe: no window\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const double start = unixSeconds();
    double first = 0, whole = 0, longest = 0;
    LRESULT length = 0;
    bool answering = true;
    while (whole == 0 && answering) {
        const double left = 2 * limit - (unixSeconds() - start);
        LRESULT ignored;
        double trip = roundTrip(window, WM_NULL, left, ignored);
        const HWND view = GetDlgItem(window, 2);  // a new drop may bring a new control
        if (trip >= 0 && view != nullptr) {
            const double lengthTrip = roundTrip(view, WM_GETTEXTLENGTH, left, length);
            trip = lengthTrip < 0 ? lengthTrip : std::max(trip, lengthTrip);
        }
        answering = trip >= 0;
        longest = std::max(longest, std::abs(trip));
        const double now = unixSeconds();
        if (length > 0 && first == 0) {
            first = now;
            std::printf("first %.3f\n", first);
            std::fflush(stdout);
        }
        if (length == expected) whole = now;
        if ((first != 0 && now - first > limit) || now - start > 2 * limit) break;
        Sleep(10);
    }
    if (whole != 0) std::printf("whole %.3f\n", whole);
    // A window that stopped answering has its wait so far as its longest: at least that.
    std::printf("longest %s%.3f\nlength %lld\n", answering ? "" : ">", longest,
                static_cast<long long>(length));
    std::fflush(stdout);

    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(
        SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, processId);
    const double closing = unixSeconds();
    PostMessageW(window, WM_CLOSE, 0, 0);
    // One that does not end within the limit is ended here: its figures are "-".
    // The window leaves the screen before the process has freed everything and ended.
    while (IsWindow(window) && IsWindowVisible(window) && unixSeconds() - closing < limit) Sleep(5);
    std::printf("hidden %.3f\n", unixSeconds() - closing);
    DWORD code = 0;
    const auto wait = static_cast<DWORD>(limit * 1000);
    if (process != nullptr && WaitForSingleObject(process, wait) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process, &code);
        std::printf("closed %.3f %lu\n", unixSeconds() - closing, static_cast<unsigned long>(code));
    } else if (process != nullptr) {
        TerminateProcess(process, 1);
        std::printf("closed - -\n");
    }
    return 0;
}
