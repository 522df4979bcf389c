#pragma once

#include "action_editor/editor_frame.h"

class QLineEdit;

namespace omx::editor
{

// The frame shown for a kind without a class of its own: one captioned
// line per parameter, written back exactly as it was given. Passwords are
// masked.
class TPlainTextFrame : public TEditorFrame
{
public:
    TPlainTextFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;

    std::vector<QLineEdit*> edits;

protected:
    void arrange() override;

private:
    std::vector<QWidget*> m_labels;
};

// The captions of the lines of a kind ("Database ID:", "Connection:").
std::vector<std::string> PlainTextLabels(const FrameSpec& spec);

} // namespace omx::editor
