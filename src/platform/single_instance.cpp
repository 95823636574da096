/*
 * Keeps one running copy per folder, and lets a second copy bring the first one's window forward.
 * AcquireInstanceLock holds an exclusive, non-blocking flock on a lock file in the folder for the
 * rest of the process's life. RaiseWindowByTitle opens its own X display connection, searches the
 * window tree by title, then raises the window and asks the window manager to activate it.
 */
#include "platform/single_instance.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int AcquireInstanceLock(const std::string& folder) {
  // The descriptor is never closed, so the lock lasts until exit; a repeated call in the same
  // process returns 1 at once.
  static int lockFd = -1;
  if (lockFd >= 0) return 1;
  // Plain concatenation: the folder must end with "/" (for example "/opt/app/" gives
  // "/opt/app/.Mirabo.lock").
  const std::string path = folder + ".Mirabo.lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Without a lock file (a read-only folder) there is no way to tell; let this copy run.
  if (fd < 0) return 1;
  // LOCK_NB makes a held lock fail at once instead of waiting; that failure is what signals
  // another running copy.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return 0;
  }
  lockFd = fd;
  return 1;
}

namespace {
bool TitleIs(Display* display, Window w, const std::string& title) {
  bool match = false;
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The UTF-8 _NET_WM_NAME is tried first; XFetchName's legacy name is the fallback for windows
  // without it.
  if (XGetWindowProperty(display, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    match = title == std::string(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (match) return true;
  }
  char* name = nullptr;
  if (XFetchName(display, w, &name) && name) {
    match = title == name;
    XFree(name);
  }
  return match;
}

Window FindByTitle(Display* display, Window root, const std::string& title, int depth) {
  Window rootReturn, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return 0;
  Window found = 0;
  // Every child at this level is checked before any descent, so a shallower match wins; depth
  // stops the search three levels below the root.
  for (unsigned int i = 0; i < count && !found; ++i) {
    if (TitleIs(display, children[i], title)) found = children[i];
  }
  for (unsigned int i = 0; i < count && !found && depth < 3; ++i)
    found = FindByTitle(display, children[i], title, depth + 1);
  if (children) XFree(children);
  return found;
}
}  // namespace

int RaiseWindowByTitle(const std::string& title) {
  if (!std::getenv("DISPLAY")) return 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  const Window root = DefaultRootWindow(display);
  const Window w = FindByTitle(display, root, title, 0);
  if (w) {
    XMapRaised(display, w);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // a request from an application
    event.xclient.data.l[1] = CurrentTime;
    // The request goes to the root window with these masks so that the window manager, not the
    // target window, receives it.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
  }
  XCloseDisplay(display);
  return w ? 1 : 0;
}
