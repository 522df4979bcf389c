#pragma once

// The Alt letters of a dialog: every letter marked with "&" on a control
// the author sees (buttons, check boxes, radio buttons, labels, group
// titles, tabs) must mark that control alone, or Alt with it reaches only
// the first one.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QTabBar>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

namespace omx::test
{

// The letter `text` marks with "&" (lower case), or 0.
inline QChar mnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'&') {
            if (text[i + 1] == u'&') {
                ++i;
                continue;
            }
            return text[i + 1].toLower();
        }
    return QChar();
}

// Each letter marked on more than one control `dialog` shows, with the
// texts that mark it ("l: &Landscape | Co&lumns:"); empty when every letter
// is unique.
inline std::vector<std::string> clashingMnemonics(const QWidget& dialog)
{
    std::map<QChar, QStringList> marked;
    const auto note = [&](const QString& text) {
        const QChar letter = mnemonicOf(text);
        if (!letter.isNull())
            marked[letter].push_back(text);
    };
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&dialog))
            continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            note(button->text());
        else if (const auto* label = qobject_cast<const QLabel*>(w))
            note(label->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(w))
            note(group->title());
        else if (const auto* tabs = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                note(tabs->tabText(i));
    }
    std::vector<std::string> clashes;
    for (const auto& [letter, texts] : marked)
        if (texts.size() > 1)
            clashes.push_back(
                QString(letter).toStdString() + ": " + texts.join(" | ").toStdString());
    return clashes;
}

} // namespace omx::test
