/*
 * Moves a window, without resizing it, to the centre of another window or of its monitor's work
 * area, then clamps each axis so it stays inside that work area.
 */
#include "launcher/ui/window/Placement.h"

namespace {

RECT WorkAreaOf(HWND window) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    // A window on no monitor is measured against the primary one; if the query fails, the system
    // work area is used.
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return monitor.rcWork;
    RECT area = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

LONG Clamp(LONG position, LONG size, LONG low, LONG high) {
    // Example: area 0..1000, width 300, position 800 gives 700; width 1200 gives -200, then 0.
    if (position + size > high) position = high - size;
    if (position < low) position = low;  // a window larger than the area keeps its top left corner inside
    return position;
}

}  // namespace

void CentreInWorkArea(HWND window, HWND over) {
    RECT frame = {};
    if (!GetWindowRect(window, &frame)) return;
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    const RECT area = WorkAreaOf(window);
    RECT centre = area;
    if (over && IsWindowVisible(over) && !IsIconic(over)) GetWindowRect(over, &centre);
    const LONG left = Clamp(centre.left + (centre.right - centre.left - width) / 2, width, area.left, area.right);
    const LONG top = Clamp(centre.top + (centre.bottom - centre.top - height) / 2, height, area.top, area.bottom);
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
