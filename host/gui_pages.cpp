#include "host/gui_pages.h"

#include "base/text.h"
#include "controls/host_object_event.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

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
                controls::HostObjectEvent fit(2);
                QCoreApplication::sendEvent(w, &fit);
            }
    }
};

} // namespace

struct GuiPages::Private {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> page;
    std::vector<std::pair<std::string, QWidget*>> objects;
};

GuiPages::GuiPages(int& argc, char** argv)
    : d(std::make_unique<Private>())
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    d->app = std::make_unique<QApplication>(argc, argv);
}

GuiPages::~GuiPages()
{
    d->objects.clear();
    d->page.reset();
}

bool GuiPages::objectWindow(
    const std::vector<PageObject>& objects, const std::string& name, std::string& answer)
{
    if (!d->page) {
        int width = 640;
        int height = 480;
        for (const auto& o : objects) {
            width = std::max(width, o.left + o.width + 8);
            height = std::max(height, o.top + o.height + 8);
        }
        d->page = std::make_unique<QWidget>();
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
    }
    for (const auto& [objectName, widget] : d->objects)
        if (sameText(objectName, name)) {
            answer = std::to_string(static_cast<unsigned long long>(widget->winId()));
            return true;
        }
    return false;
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
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(10);
            processEvents();
        }
        if (QScreen* screen = QGuiApplication::primaryScreen())
            shot = screen->grabWindow(d->page->winId());
    }
    if (shot.isNull())
        shot = d->page->grab();
    return shot.save(QString::fromStdString(path), "PNG");
}

} // namespace omx::host
