#pragma once

#include <QEvent>

class QImage;

namespace omx::plugin
{

// The message a host object sends to the table window shown in it. Codes:
// 1 save the pending edits, 2 and 4 fit to the object, 5 paint the window
// with its children into `image` at 0,0 (nothing when null), 6 query
// (answer 0); other codes do nothing. The table window answers in `result`.
// Part of the host boundary beside tq_abi.h: the host's page window sends
// it, the user-interface module's table window answers it. Header-only, and
// included by neither the core nor the deliverables, which link no Qt.
class HostObjectEvent : public QEvent
{
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 250);

    HostObjectEvent(int code, QImage* image = nullptr)
        : QEvent(kType)
        , code(code)
        , image(image)
    {
    }

    int code;
    QImage* image;
    int result = 0;
};

// Sent by the table window to the host object's widget when it leaves it.
constexpr QEvent::Type kTableWindowLeftEventType = static_cast<QEvent::Type>(QEvent::User + 251);

} // namespace omx::plugin
