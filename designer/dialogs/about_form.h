#pragma once

// The designer's about box.

#include <QDialog>

class QLabel;

namespace omx::designer
{

// The version the about box shows.
inline constexpr const char* kDesignerVersion = "1.6a";

class TfrAboutForm : public QDialog
{
public:
    explicit TfrAboutForm(QWidget* parent = nullptr);
    QLabel* VersionLabel;
};

void ShowAbout(QWidget* parent = nullptr);

} // namespace omx::designer
