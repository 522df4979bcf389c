#include "host/gui_pages.h"

#include "base/byte_stream.h"
#include "base/temp_files.h"
#include "base/text.h"
#include "plugin/ui/host_object_event.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <csignal>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace omx::host
{

namespace
{

// A rectangle object: tells the table window shown in it to fit itself
// whenever its size changes, as the host object does.
class RectangleWidget : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        for (QObject* child : children())
            if (auto* w = qobject_cast<QWidget*>(child)) {
                plugin::HostObjectEvent fit(2);
                QCoreApplication::sendEvent(w, &fit);
            }
    }
};

// The page: closing it ends the loop that holds it open.
class PageWidget : public QWidget
{
public:
    QPointer<QEventLoop> hold;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        QWidget::closeEvent(e);
        if (hold)
            hold->quit();
    }
};

// Whether the X display named by DISPLAY takes a connection, waiting up to
// `seconds` for a server that is still starting or busy. Qt ends the
// process with an abort when its own connection fails, so a whole X
// connection (the handshake and the authorisation Qt would use) is made and
// dropped here first; a display that refuses it for the whole wait is an
// error the host can report.
bool DisplayReachable(const std::string& display, int seconds)
{
    // A display that drops the connection while the greeting is written
    // must not end the process with SIGPIPE: the probe ignores it.
    struct sigaction ignore {
    };
    struct sigaction before {
    };
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    struct Restore {
        const struct sigaction& before;
        ~Restore() { ::sigaction(SIGPIPE, &before, nullptr); }
    } restore { before };
    for (int attempt = 0; attempt <= seconds * 10; ++attempt) {
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        const bool connected = connection && xcb_connection_has_error(connection) == 0;
        if (connection)
            xcb_disconnect(connection);
        if (connected)
            return true;
        ::usleep(100 * 1000);
    }
    return false;
}

// The time by which a run must have its display, kept in the environment
// across the runs the retries below start: seconds since the epoch.
constexpr const char* kDisplayDeadline = "OMBREXA_TQHOST_DISPLAY_DEADLINE";

std::time_t displayDeadline(int seconds)
{
    const QByteArray kept = qgetenv(kDisplayDeadline);
    bool ok = false;
    const long long given = kept.toLongLong(&ok);
    if (ok && given > 0)
        return static_cast<std::time_t>(given);
    const std::time_t deadline = std::time(nullptr) + seconds;
    qputenv(kDisplayDeadline, QByteArray::number(static_cast<long long>(deadline)));
    return deadline;
}

// What the toolkit's own connection needs when it fails: the display named,
// whether it is an X display (whose connection is tried again), and the
// program's arguments as it was started (the toolkit takes its own out of
// argv).
struct DisplayConnect {
    std::string display;
    bool x = false;
    std::time_t deadline = 0;
    std::vector<std::string> arguments;
    QtMessageHandler before = nullptr;
};
DisplayConnect* g_connecting = nullptr;

// The toolkit ends the process with an abort when it cannot connect to the
// display (its platform cannot start): while the application is made, that
// fatal message starts the run again, while an X display has time left
// (the server may have refused this one connection while it was starting,
// though the probe's went through), and otherwise ends the run with the
// error and status 2, as a display the probe cannot reach does.
void connectFailed(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    DisplayConnect* c = g_connecting;
    if (type != QtFatalMsg || !c) {
        if (c && c->before)
            c->before(type, context, message);
        else
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    if (c->x && std::time(nullptr) < c->deadline) {
        ::usleep(200 * 1000);
        std::vector<char*> argv;
        for (std::string& a : c->arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
    }
    const QString first = message.section(QLatin1Char('\n'), 0, 0).trimmed();
    std::fprintf(stderr, "tqhost: cannot connect to the display %s (%s)\n", c->display.c_str(),
        first.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(2);
}

} // namespace

struct GuiPages::Private {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<PageWidget> page;
    std::vector<std::pair<std::string, QWidget*>> objects;
    bool quit = false;
    bool showingError = false;
    std::unique_ptr<TempDir> pictures; // pictures of the page (query 11)
};

GuiPages::GuiPages(int& argc, char** argv)
    : d(std::make_unique<Private>())
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    DisplayConnect connect;
    connect.display = qgetenv("DISPLAY").toStdString();
    connect.x = (platform.isEmpty() || platform.startsWith("xcb"))
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !connect.display.empty();
    if (connect.display.empty())
        connect.display = platform.isEmpty() ? std::string("(none)") : platform.toStdString();
    if (connect.x) {
        connect.deadline = displayDeadline(10);
        const std::time_t left = connect.deadline - std::time(nullptr);
        if (!DisplayReachable(connect.display, static_cast<int>(std::max<std::time_t>(left, 1))))
            throw std::runtime_error("cannot connect to the display " + connect.display);
    }
    for (int i = 0; i < argc; ++i)
        connect.arguments.emplace_back(argv[i]);
    g_connecting = &connect;
    connect.before = qInstallMessageHandler(connectFailed);
    d->app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(connect.before);
    g_connecting = nullptr;
    qunsetenv(kDisplayDeadline);
    // The page's own close ends the run, never the last window of the
    // plug-in (a preview, a popup) closing.
    QApplication::setQuitOnLastWindowClosed(false);
}

GuiPages::~GuiPages()
{
    d->objects.clear();
    d->page.reset();
}

bool GuiPages::displayed()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void GuiPages::attach(HostOptions& options, bool attended)
{
    options.headless = !attended;
    options.mainWindow
        = [this](const std::vector<PageObject>& objects) { return showPage(objects); };
    options.objectWindow = [this](const std::vector<PageObject>& objects, const std::string& name,
                               std::string& answer) { return objectWindow(objects, name, answer); };
    options.pageImage = [this](const std::vector<PageObject>& objects, const std::string&,
                            std::string& answer) { return pageImage(objects, answer); };
    options.errorDisplay = nullptr;
    options.onQuit = nullptr;
    if (attended) {
        options.errorDisplay = [this](const std::string& text) { showError(text); };
        options.onQuit = [this] { quit(); };
    }
}

std::uintptr_t GuiPages::showPage(const std::vector<PageObject>& objects)
{
    if (!d->page) {
        int width = 640;
        int height = 480;
        for (const auto& o : objects) {
            width = std::max(width, o.left + o.width + 8);
            height = std::max(height, o.top + o.height + 8);
        }
        d->page = std::make_unique<PageWidget>();
        d->page->setWindowTitle(QStringLiteral("tqhost"));
        d->page->resize(width, height);
        d->page->setAutoFillBackground(true);
        for (const auto& o : objects) {
            auto* w = new RectangleWidget(d->page.get());
            w->setGeometry(o.left, o.top, o.width, o.height);
            w->setAttribute(Qt::WA_NativeWindow);
            d->objects.emplace_back(o.name, w);
        }
        d->page->show();
        // Popups are placed from the page's place on the screen: wait (a
        // little) until the window system has shown it there.
        QElapsedTimer waited;
        waited.start();
        while (!d->page->windowHandle()->isExposed() && waited.elapsed() < 2000) {
            processEvents();
            QThread::msleep(5);
        }
        processEvents();
    }
    return static_cast<std::uintptr_t>(d->page->winId());
}

bool GuiPages::objectWindow(
    const std::vector<PageObject>& objects, const std::string& name, std::string& answer)
{
    showPage(objects);
    for (const auto& [objectName, widget] : d->objects)
        if (sameText(objectName, name)) {
            answer = std::to_string(static_cast<unsigned long long>(widget->winId()));
            return true;
        }
    return false;
}

bool GuiPages::pageImage(const std::vector<PageObject>& objects, std::string& answer)
{
    QImage picture;
    if (d->page && d->page->isVisible()) {
        processEvents();
        picture = d->page->grab().toImage();
    } else {
        int width = 640;
        int height = 480;
        for (const auto& o : objects) {
            width = std::max(width, o.left + o.width + 8);
            height = std::max(height, o.top + o.height + 8);
        }
        picture = QImage(width, height, QImage::Format_RGB32);
        picture.fill(QApplication::palette().color(QPalette::Window));
        QPainter p(&picture);
        for (const auto& o : objects) {
            const QRect r(o.left, o.top, o.width, o.height);
            p.fillRect(r, QColor(255, 255, 255));
            p.setPen(QColor(128, 128, 128));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(QColor(64, 64, 64));
            p.drawText(r.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop,
                QString::fromStdString(o.name));
        }
    }
    try {
        if (!d->pictures)
            d->pictures = std::make_unique<TempDir>(TempDir::create("tqhost_page"));
    } catch (const std::exception&) {
        return false;
    }
    const std::string file = (d->pictures->path() / "page.png").string();
    // Written whole beside its name and renamed into place, as every file.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return false;
    try {
        writeFileAtomic(
            file, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    } catch (const StreamError&) {
        return false;
    }
    answer = file;
    return true;
}

QWidget* GuiPages::page() const
{
    return d->page.get();
}

void GuiPages::showError(const std::string& text)
{
    if (d->showingError)
        return;
    d->showingError = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { d->showingError };
    QWidget* owner = QApplication::activeWindow();
    if (!owner)
        owner = d->page.get();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QString::fromStdString(text),
        QMessageBox::Ok, owner);
    box.exec();
}

void GuiPages::holdOpen()
{
    if (d->quit || !d->page || !d->page->isVisible())
        return;
    QEventLoop loop;
    d->page->hold = &loop;
    loop.exec();
}

void GuiPages::quit()
{
    d->quit = true;
    if (d->page && d->page->hold)
        d->page->hold->quit();
}

void GuiPages::processEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool GuiPages::saveScreenshot(const std::string& path)
{
    if (!d->page)
        return false;
    processEvents();
    // On a real display the picture comes from the window system, as a
    // person sees it; offscreen the widgets render themselves.
    QPixmap shot;
    if (displayed()) {
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(10);
            processEvents();
        }
        if (QScreen* screen = QGuiApplication::primaryScreen())
            shot = screen->grabWindow(d->page->winId());
    }
    if (shot.isNull())
        shot = d->page->grab();
    // The screenshot named on the command line is written whole beside its
    // name and renamed into place (base's file rule: a pipe, a device or a
    // read-only file is refused).
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !shot.save(&buffer, "PNG"))
        return false;
    try {
        writeFileAtomic(
            path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    } catch (const StreamError& e) {
        std::fprintf(stderr, "tqhost: %s\n", e.what());
        return false;
    }
    return true;
}

} // namespace omx::host
