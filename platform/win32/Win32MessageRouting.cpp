/*
 * Climbs from a message's window to its root; whatever IsDialogMessageA handles there isn't
 * dispatched again.
 */
#include "Win32MessageRouting.h"

#include "Win32Controls.h"

void RouteWin32Message(MSG& message) {
    HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root && IsWin32FormWindow(root) && ::IsDialogMessageA(root, &message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
}
