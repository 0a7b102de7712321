#include "display.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cctype>
#include <cstring>

#include "deffile/ascii.h"

namespace {

// The platform plugins Qt tries, in its order: those QT_QPA_PLATFORM lists, or else Wayland
// where a Wayland session is announced, then X11.
QList<QByteArray> platformsToTry() {
  const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
  if (!chosen.isEmpty()) return chosen.split(';');
  QList<QByteArray> order;
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
    order << "wayland";
  order << "xcb";
  return order;
}

// The compositor's socket is tried as libwayland-client finds it: WAYLAND_DISPLAY (by default
// "wayland-0") in XDG_RUNTIME_DIR, or an absolute path.
std::string compositorMissing() {
  if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) return {};  // a connection handed down
  QByteArray name = qgetenv("WAYLAND_DISPLAY");
  if (name.isEmpty()) name = "wayland-0";
  QByteArray path = name;
  if (!name.startsWith('/')) {
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty())
      return "XDG_RUNTIME_DIR is not set, so WAYLAND_DISPLAY=" + name.toStdString() +
             " can't be found";
    path = runtimeDir + '/' + name;
  }
  bool reached = false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(path.size()) < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
      reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      close(fd);
    }
  }
  if (reached) return {};
  return "cannot connect to a Wayland compositor at WAYLAND_DISPLAY=" + name.toStdString();
}

}  // namespace

DisplayCheck::DisplayCheck() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") != "wayland") {
    missing_ = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return;
  }
  for (const QByteArray& entry : platformsToTry()) {
    const qsizetype colon = entry.indexOf(':');  // arguments follow the plugin's name
    const QByteArray plugin = (colon < 0 ? entry : entry.left(colon)).trimmed();
    std::string why;
    if (plugin == "xcb")
      why = xServerMissing();
    else if (plugin.startsWith("wayland"))
      why = compositorMissing();
    if (why.empty()) {  // this one will do, or can't be told from here
      missing_.clear();
      return;
    }
    if (!missing_.empty()) missing_ += "; ";
    missing_ += why;
  }
}

DisplayCheck::~DisplayCheck() {
  if (x_) xcb_disconnect(x_);
}

std::string DisplayCheck::xServerMissing() {
  const QByteArray display = qgetenv("DISPLAY");
  if (display.isEmpty()) return "DISPLAY is not set";
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) == 0) {
    x_ = connection;
    return {};
  }
  xcb_disconnect(connection);
  return "cannot connect to an X server at DISPLAY=" + display.toStdString();
}

namespace {

// A D-Bus address's value: bytes other than letters, digits and -_/.\\* written as %XX.
std::string addressValue(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || std::strchr("-_/.\\*", c)) {
      out += c;
    } else {
      out += '%';
      deffile::appendHexByte(out, b);
    }
  }
  return out;
}

}  // namespace

void useOnlyAnExistingSessionBus() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) {
    const std::string bus = runtime.toStdString() + "/bus";
    struct stat st {};
    if (::stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid()) {
      qputenv("DBUS_SESSION_BUS_ADDRESS",
              QByteArray::fromStdString("unix:path=" + addressValue(bus)));
      return;
    }
  }
  // Under /dev/null, which is no folder: nothing can be made there, by anyone.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
}
