#pragma once

#include "action_editor/editor_frame.h"

class QLineEdit;

namespace omx::editor
{

// One text in an edit box with an "Insert variable" button; the "Variable:"
// boxes let an inserted name replace the whole text.
class TEditBoxFrame : public TEditorFrame
{
public:
    TEditBoxFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    // The edit box and its button take 210 pixels instead of the width.
    void MakeNarrow();

    QLineEdit* TextEdit = nullptr;
    QWidget* VarBtn = nullptr;

protected:
    void arrange() override;

private:
    bool m_narrow = false;
};

} // namespace omx::editor
