#pragma once

#include <QLabel>
#include <QString>

namespace omx::designer
{

// A picture control whose picture is replaced by a low-colour resource on
// displays of 256 colours or fewer.
class TTessaryImage : public QLabel
{
public:
    explicit TTessaryImage(QWidget* parent = nullptr);
    QString LoResResource;
    bool Tile = false;
    // After the properties were set.
    void Loaded();
};

} // namespace omx::designer
