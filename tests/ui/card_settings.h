#pragma once
// Settings the window tests start from.

namespace testkit {

// The EUR card's settings: amounts in EUR, one named terminal.
inline const char* const kEurSettings = "[FORM]\r\ndm = 0\r\n[Names]\r\n2800000004711023001 = Kiosk am Markt\r\n";

}  // namespace testkit
