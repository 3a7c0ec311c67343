// SPDX-License-Identifier: MIT
#include "WindowSystemClock.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct ConnectionCleanup
{
    void operator()(xcb_connection_t *connection) const noexcept { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCleanup>;

struct EventCleanup
{
    void operator()(xcb_generic_event_t *event) const noexcept { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, EventCleanup>;

} // namespace

std::optional<unsigned long> windowSystemTime()
{
    // Other platforms of Qt's on Linux (offscreen, Wayland) stamp their events otherwise.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    // X has no request for the time; the server stamps the notice of a change to a window's
    // property with it. A connection of our own, to the server that DISPLAY names as Qt's does,
    // leaves Qt's event queue alone; its window goes with it.
    int screenNumber = 0;
    const Connection connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (; screenNumber > 0 && screens.rem > 0; --screenNumber)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return std::nullopt;
    const xcb_window_t window = xcb_generate_id(connection.get());
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection.get(), XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1,
                      1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    // Appending nothing is still a change, and the notice carries the time.
    xcb_change_property(connection.get(), XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection.get());
    // Nothing else is asked of this connection, so the notice comes, or the connection breaks.
    while (const Event event{xcb_wait_for_event(connection.get())}) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<const xcb_property_notify_event_t *>(event.get())->time;
    }
    return std::nullopt;
}
