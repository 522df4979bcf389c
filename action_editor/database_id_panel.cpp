#include "action_editor/database_id_panel.h"

#include "action_editor/editor_frame.h"
#include "base/text.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QLabel>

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

void FollowDatabaseIdPicks(gui::TTessaryCombo* box, QWidget* context, std::string& selected,
    std::function<void(const std::string& id)> picked)
{
    QObject::connect(box, &QComboBox::textActivated, context,
        [&selected, picked = std::move(picked)](const QString& text) {
            const std::string id = text.toStdString();
            if (sameText(id, selected))
                return;
            selected = id;
            picked(id);
        });
}

} // namespace omx::editor
