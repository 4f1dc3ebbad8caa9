#ifndef THREEPOINTS_XAUTOMATION_WINDOWS_X_CLIENT_H
#define THREEPOINTS_XAUTOMATION_WINDOWS_X_CLIENT_H

// The tests' and tools' own client of an X server: one connection with every
// part of the library that is built on it, for looking at and acting on other
// clients' windows as a user or a window manager would. Each part talks only
// to the connection, never to another part; what one does that concerns
// another (a resize, a window gone) reaches it as the server's news.

#include "paint_watcher.h"
#include "window_actions.h"
#include "window_facts.h"
#include "window_search.h"
#include "xautomation/x/connection.h"

#include <string>

namespace xautomation {

class XClient : public XConnection, public WindowSearch, public WindowFacts, public WindowActions {
  public:
    // Throws std::runtime_error when the display cannot be opened.
    explicit XClient(const std::string &displayName)
        : XConnection(displayName), WindowSearch(static_cast<XConnection &>(*this)),
          WindowFacts(static_cast<XConnection &>(*this)),
          WindowActions(static_cast<XConnection &>(*this)),
          paints_(static_cast<XConnection &>(*this))
    {
    }

    XConnection &connection() { return static_cast<XConnection &>(*this); }
    // The watch on windows' paints, which says when a picture has settled.
    PaintWatcher &paints() { return paints_; }

  private:
    PaintWatcher paints_;
};

} // namespace xautomation

#endif
