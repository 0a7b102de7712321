// Whether there is a display to open the window on, tried the way Qt will try it: a windowed
// program without one should say so plainly, where Qt would abort.
#pragma once

#include <string>

struct xcb_connection_t;

// Whether one of the platforms Qt will try has its display (or is one whose display can't be
// tried from here, such as offscreen). The X server found is held on to until the check is
// destroyed, which main() does once Qt has its own connection: a server that has no other
// client resets when its last one leaves (Xvfb does so by default, and xvfb-run starts it so),
// and Qt, connecting while it resets, would find none and abort.
class DisplayCheck {
 public:
  DisplayCheck();
  ~DisplayCheck();
  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;
  // Empty where there is a display; otherwise what is missing, for the user.
  const std::string& missing() const { return missing_; }

 private:
  std::string xServerMissing();
  xcb_connection_t* x_ = nullptr;
  std::string missing_;
};

// Qt's D-Bus connection (libdbus) and GTK's (GLib) look for the desktop session's message bus;
// where none is announced (DBUS_SESSION_BUS_ADDRESS unset or empty), they take the user's bus
// in XDG_RUNTIME_DIR, and where there is none either they start one of their own (dbus-launch),
// which stays running after the editor ends and writes ~/.dbus. So the address is set here, to
// the user's bus where there is one, else to a place where no bus can ever be: the session bus
// is used only where one exists.
void useOnlyAnExistingSessionBus();
