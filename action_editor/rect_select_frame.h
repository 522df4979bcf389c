#pragma once

#include "action_editor/editor_frame.h"

class QLabel;
class QLineEdit;

namespace omx::editor
{

// The name of the host's rectangle object a grid is attached to; the list
// button asks the host to pick one.
class TRectSelectFrame : public TEditorFrame
{
public:
    TRectSelectFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    // ObjListBtn: the host's object picker (numbered query 8).
    void PickObject();

    QLineEdit* ObjEdit = nullptr;
    QWidget* ObjListBtn = nullptr;
    QLabel* Info = nullptr;

protected:
    void arrange() override;

private:
    QLabel* m_picture = nullptr;
};

} // namespace omx::editor
