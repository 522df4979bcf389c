#pragma once

// The design-time library's about box (tqAbout): the product logo, the
// version, the maker's addresses and rights notice, and the version of the
// data access components.

#include <QDialog>

class QLabel;
class QPushButton;

namespace omx::gui
{
class TTessaryURL;
} // namespace omx::gui

namespace omx::plugin
{

class TAboutBoxForm : public QDialog
{
public:
    explicit TAboutBoxForm(QWidget* parent = nullptr);

    QLabel* Logo;
    QLabel* Version;
    gui::TTessaryURL* EMail;
    gui::TTessaryURL* WebSite;
    QLabel* Address;
    QLabel* ADOVer;
    QPushButton* OKButton;

private:
    void FormCreate();
};

// Shows the about box modally, owned by the active window. Headless, its
// caption and version go to standard error instead.
void ShowAboutBox();

} // namespace omx::plugin
