#pragma once
// The desktop portal, asked for ahead of GTK.

namespace kelm {

// Asks the session bus to start the desktop portal, and does not wait. GTK's application start-up waits for the
// portal's Inhibit interface where no session manager runs; asked early, the portal starts while other work goes on.
// Without a session bus, or with the portal running or not installed, nothing happens.
void start_desktop_portal();

}  // namespace kelm
