#include "action_editor/database_id_panel.h"

#include "action_editor/editor_frame.h"
#include "base/text.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace omx::editor
{

void DatabaseIdPanel::place(int width, int height) const
{
    panel->setGeometry(0, 0, width, height);
    const QRect ia = panel->clientArea();
    box->setGeometry(ia.left(), ia.top() + 2, 200, 24);
    if (note)
        note->setGeometry(ia.left() + 212, ia.top(), ia.width() - 218, ia.height() - 2);
}

DatabaseIdPanel MakeDatabaseIdPanel(
    QWidget* frame, const std::string& caption, const std::string& subCaption, bool withNote)
{
    DatabaseIdPanel p;
    p.panel = MakeHeader(frame, caption, subCaption);
    p.box = new gui::TTessaryCombo(p.panel);
    p.box->setEditable(true);
    p.box->setInsertPolicy(QComboBox::NoInsert);
    p.panel->setFocusControl(p.box);
    if (withNote) {
        p.note = new QLabel(QStringLiteral("The ID is simply a name that you will use to refer to "
                                           "this database after it's open."),
            p.panel);
        p.note->setWordWrap(true);
    }
    return p;
}

namespace
{

// Notes an Enter typed into the box itself (the list, when open, takes the
// keys on its own): the box reports that Enter as an activation too.
class TypedEnterFilter : public QObject
{
public:
    using QObject::QObject;
    bool typedEnter = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            typedEnter = event->type() == QEvent::KeyPress
                && (key == Qt::Key_Return || key == Qt::Key_Enter);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void FollowDatabaseIdPicks(gui::TTessaryCombo* box, QWidget* context, std::string& selected,
    std::function<void(const std::string& id)> picked)
{
    auto* filter = new TypedEnterFilter(context);
    box->installEventFilter(filter);
    if (box->lineEdit())
        box->lineEdit()->installEventFilter(filter);
    QObject::connect(box, &QComboBox::textActivated, context,
        [filter, &selected, picked = std::move(picked)](const QString& text) {
            const std::string id = text.toStdString();
            // A pick from the list loads the ID's stored connection, the ID
            // shown already included; Enter on the name shown keeps what the
            // frame holds.
            const bool fromList = !filter->typedEnter;
            filter->typedEnter = false;
            if (!fromList && sameText(id, selected))
                return;
            selected = id;
            picked(id);
        });
}

} // namespace omx::editor
