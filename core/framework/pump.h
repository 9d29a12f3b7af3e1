// Message pumping during long work, and the wait cursor.
#pragma once

namespace fw {

// Dispatches every waiting message. When one was handled and work area nArea (the current one
// by default) still holds the same table, that area is made current again with the order and
// record it had: other windows may have moved it in between. Always false.
bool LOCAL_FRAGE(int nArea = 0);
// Pumps messages until nSeconds have passed.
void WAITMODELESS(double nSeconds);
// Waits nSeconds without pumping; true.
bool P_A(double nSeconds);
// A message loop until WM_QUIT; its wParam.
int MODALEXEC();
// The wait cursor (32514) / the arrow (32512).
void WAITC();
void RESUMEC();

}  // namespace fw
