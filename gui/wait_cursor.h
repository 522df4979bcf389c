#pragma once

// The hourglass while a window waits for work it cannot show progress of
// (asking a database, printing a text). Put back when the scope ends, or
// earlier by restore(), for instance before a message about a failure.

namespace omx::gui
{

class WaitCursor
{
public:
    // Shows the wait cursor over the application's windows; does nothing
    // when the process runs no QGuiApplication (a Qt host without a GUI).
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Puts the earlier cursor back now; the destructor then does nothing.
    void restore();

private:
    bool m_on;
};

} // namespace omx::gui
